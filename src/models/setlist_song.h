#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "models/app_config.h"
#include "models/midi_out_message.h"

namespace velmora {

// One song of the setlist: an identifier made once and never changed, a display name and the
// settings it recalls. Changed only by replacing it with a new value.
struct SetlistSong {
    std::string id;
    std::string name;
    AppConfig config;
    // What the song sends to the band's gear when it is recalled (at most four messages).
    std::vector<MidiOutMessage> midiOut{};

    // {"id", "name", "config"} in that order, and "midiOut" after them when the song sends any.
    nlohmann::ordered_json toJson() const;
    // "id" and "name" must be strings and "config" an object; throws JsonTypeError otherwise.
    // "midiOut" is read leniently: a bad entry is dropped alone (see MidiOutMessage::fromJson).
    static SetlistSong fromJson(const nlohmann::ordered_json& object);

    bool operator==(const SetlistSong&) const = default;
};

// A song as the stage holds it: shared, so that "this very song" (the object a card shows, the
// song armed for the bar line) can be told apart from another song with the same identifier.
using SongRef = std::shared_ptr<const SetlistSong>;

}  // namespace velmora
