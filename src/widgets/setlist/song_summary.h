#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "models/app_config.h"
#include "models/note.h"
#include "models/setlist_song.h"

namespace velmora {

// Texts derived from songs for the setlist bar and the save dialog. UI thread only.

// Key name shown for noteId: `whenAbsent` without a key, the catalogue's cifra for a known id,
// and the id itself when the catalogue does not know it (a setlist may outlive its library).
QString keyName(const std::vector<Note>& notes, const std::optional<std::string>& noteId,
                const QString& whenAbsent);

// The pad folder without its leading "Pad #<digits> " numbering; empty without a folder.
QString timbreLabel(const std::optional<std::string>& padFolder);

// "<bpm> <metre> <key>[ <timbre>]" as a card shows it, "--" standing for no key.
QString cardSummary(const AppConfig& config, const std::vector<Note>& notes);

// Position of the first song with that id; -1 without an id or without a match.
int activeIndex(const std::vector<SetlistSong>& songs, const std::optional<std::string>& songId);

// The metre the song plays: "4/4", "6/8", "7/8", ...
QString metreText(const AppConfig& config);

}  // namespace velmora
