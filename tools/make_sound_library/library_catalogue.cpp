/*
 * Holds the fixed table of twelve keys and turns it, and a list of pad folders, into the JSON
 * texts of the library. The table is in order of pitch class, from C up to B. The pitch class
 * itself is not written out, so a reader of the JSON has to work it out from the id.
 */
#include "library_catalogue.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace velmora::soundlib {

const std::vector<LibraryKey>& LibraryCatalogue::keys() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<LibraryKey> keys = {
        {"C", "C", 261.63, {"C.mp3"}, 0},
        {"Db", "C#", 277.18, {"C#.mp3", "Db.mp3"}, 1},
        {"D", "D", 293.66, {"D.mp3"}, 2},
        {"Eb", "D#", 311.13, {"D#.mp3", "Eb.mp3"}, 3},
        {"E", "E", 329.63, {"E.mp3"}, 4},
        {"F", "F", 349.23, {"F.mp3"}, 5},
        {"Gb", "F#", 369.99, {"F#.mp3", "Gb.mp3"}, 6},
        {"G", "G", 392, {"G.mp3"}, 7},
        {"Ab", "G#", 415.3, {"G#.mp3", "Ab.mp3"}, 8},
        {"A", "A", 440, {"A.mp3"}, 9},
        {"Bb", "A#", 466.16, {"A#.mp3", "Bb.mp3"}, 10},
        {"B", "B", 493.88, {"B.mp3"}, 11},
    };
    return keys;
}

std::string LibraryCatalogue::notesJson() {
    // The ordered variant keeps fields in the order they are added, where the plain json type
    // would sort them by name.
    nlohmann::ordered_json notes = nlohmann::ordered_json::array();
    for (const auto& key : keys()) {
        nlohmann::ordered_json entry;
        entry["id"] = key.id;
        entry["cifra"] = key.cifra;
        // Whole frequencies are written as integers (392, not 392.0), as readers expect.
        if (key.frequency == std::floor(key.frequency)) {
            entry["frequency"] = static_cast<long long>(key.frequency);
        } else {
            entry["frequency"] = key.frequency;
        }
        entry["files"] = key.files;
        notes.push_back(entry);
    }
    return notes.dump(2) + "\n";
}

std::string LibraryCatalogue::padsJson(const std::vector<std::string>& padFolders) {
    // An empty list still gives a valid document, an empty array.
    return nlohmann::ordered_json(padFolders).dump(2) + "\n";
}

}  // namespace velmora::soundlib
