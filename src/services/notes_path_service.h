#pragma once

#include <QString>

namespace velmora {

// The notes folder: "Velmora/notes" in the user's data folder ($XDG_DATA_HOME when it is an
// absolute path, else $HOME/.local/share), or in the platform's application data folder
// without HOME. A library still at the old place ($HOME/Library/Application Support/Velmora/
// notes) is moved there once; if that fails it is used where it is. Every call creates the
// folder (and its parents) when missing and throws std::runtime_error when it cannot. Cheap;
// callable from any thread.
QString getNotesDirectory();
QString getNotesDirectoryPath();

// True when notes.json and pads.json both exist in the notes folder (content is not checked).
bool isNotesDownloaded();

}  // namespace velmora
