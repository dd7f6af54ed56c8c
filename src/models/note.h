#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velmora {

// One key of the sound library.
struct Note {
    std::string id;                  // what a song stores as noteId
    std::string cifra;               // chord-chart name shown to the user
    std::vector<std::string> files;  // candidate file names in a pad folder, tried in order

    // One element of notes.json: "id" string and numeric "frequency" required; "cifra" defaults
    // to the id and "files" to id + ".mp3". Throws JsonTypeError on any other shape.
    static Note fromJson(const nlohmann::ordered_json& object);

    bool operator==(const Note&) const = default;
};

}  // namespace velmora
