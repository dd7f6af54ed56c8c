/*
 * Turns a setlist song into JSON and back. Reading is strict about the identifier, name and
 * settings, where the first fault throws and no song is returned, while the MIDI messages are left
 * to their own list reader.
 */
#include "models/setlist_song.h"

#include "models/json_type_error.h"

namespace velmora {
namespace {

// A missing key and a value of another type give the same error, which names the key. An empty
// string passes.
std::string requiredString(const nlohmann::ordered_json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        throw JsonTypeError(std::string("a song needs a string \"") + key + "\"");
    }
    return it->get<std::string>();
}

}  // namespace

nlohmann::ordered_json SetlistSong::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = id;
    json["name"] = name;
    json["config"] = config.toJson();
    // No key is written for an empty list; fromJson then leaves midiOut at its empty default, so
    // the song reads back the same.
    if (!midiOut.empty()) {
        json["midiOut"] = nlohmann::ordered_json::array();
        for (const MidiOutMessage& message : midiOut) json["midiOut"].push_back(message.toJson());
    }
    return json;
}

SetlistSong SetlistSong::fromJson(const nlohmann::ordered_json& object) {
    if (!object.is_object()) throw JsonTypeError("a song must be a JSON object");
    SetlistSong song;
    song.id = requiredString(object, "id");
    song.name = requiredString(object, "name");
    const auto config = object.find("config");
    if (config == object.end() || !config->is_object()) {
        throw JsonTypeError("a song needs an object \"config\"");
    }
    song.config = AppConfig::fromJson(*config);
    if (const auto midiOut = object.find("midiOut"); midiOut != object.end())
        song.midiOut = MidiOutMessage::listFromJson(*midiOut);
    return song;
}

}  // namespace velmora
