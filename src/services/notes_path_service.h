#pragma once

#include <QString>

namespace velmora {

// The notes folder: $HOME/Library/Application Support/Velmora/notes when HOME is set and not
// empty, else the platform's application-support folder followed by "/Velmora/notes".
// Every call creates the folder (and its parents) when missing and throws std::runtime_error
// when it cannot. Cheap; callable from any thread.
QString getNotesDirectory();
QString getNotesDirectoryPath();

// True when notes.json and pads.json both exist in the notes folder (content is not checked).
bool isNotesDownloaded();

}  // namespace velmora
