/*
 * Builds one key of the sound library from its JSON entry, checking required fields first and then
 * deriving the optional ones. The id must be read before the rest because both the shown name and
 * the file name fall back to it.
 */
#include "models/note.h"

#include "models/json_fields.h"
#include "models/json_type_error.h"

namespace velmora {

Note Note::fromJson(const nlohmann::ordered_json& object) {
    if (!object.is_object()) throw JsonTypeError("a key entry must be a JSON object");
    Note note;
    const auto id = json_fields::string(object, "id");
    if (!id) throw JsonTypeError("a key entry needs a string \"id\"");
    note.id = *id;
    // The frequency is not used, but an entry without a numeric one is malformed.
    if (!json_fields::number(object, "frequency")) {
        throw JsonTypeError("a key entry needs a numeric \"frequency\"");
    }
    note.cifra = json_fields::string(object, "cifra").value_or(note.id);
    const auto files = object.find("files");
    // A missing or null list yields one derived name: id "C" gives "C.mp3". An empty array is kept
    // as it is, leaving no candidate files.
    if (files == object.end() || files->is_null()) {
        note.files = {note.id + ".mp3"};
    } else {
        if (!files->is_array()) throw JsonTypeError("\"files\" must be an array of strings");
        // One element that is not a string rejects the whole entry, not just that name.
        for (const auto& name : *files) {
            if (!name.is_string()) throw JsonTypeError("\"files\" must be an array of strings");
            note.files.push_back(name.get<std::string>());
        }
    }
    return note;
}

}  // namespace velmora
