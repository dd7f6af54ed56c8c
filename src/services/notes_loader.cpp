/*
 * Loads the list of notes and pad folders from two JSON files, or from constants built into the
 * program. load finds the folder, readCatalogue picks the source, and apply stores the result with
 * its path. File text and built-in text both pass through decode, which accepts the two lists
 * together or not at all.
 */
#include "services/notes_loader.h"

#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

#include "services/notes_path_service.h"

namespace velmora {
namespace {

using Json = nlohmann::ordered_json;

// The catalogue used when the library is missing or unreadable, in the files' own formats so
// the same readers apply the same rules to it.
constexpr const char* kBuiltInNotes = R"JSON([
  {"id": "C",  "cifra": "C",  "frequency": 261.63, "files": ["C.mp3"]},
  {"id": "Db", "cifra": "C#", "frequency": 277.18, "files": ["C#.mp3", "Db.mp3"]},
  {"id": "D",  "cifra": "D",  "frequency": 293.66, "files": ["D.mp3"]},
  {"id": "Eb", "cifra": "D#", "frequency": 311.13, "files": ["D#.mp3", "Eb.mp3"]},
  {"id": "E",  "cifra": "E",  "frequency": 329.63, "files": ["E.mp3"]},
  {"id": "F",  "cifra": "F",  "frequency": 349.23, "files": ["F.mp3"]},
  {"id": "Gb", "cifra": "F#", "frequency": 369.99, "files": ["F#.mp3", "Gb.mp3"]},
  {"id": "G",  "cifra": "G",  "frequency": 392,    "files": ["G.mp3"]},
  {"id": "Ab", "cifra": "G#", "frequency": 415.3,  "files": ["G#.mp3", "Ab.mp3"]},
  {"id": "A",  "cifra": "A",  "frequency": 440,    "files": ["A.mp3"]},
  {"id": "Bb", "cifra": "A#", "frequency": 466.16, "files": ["A#.mp3", "Bb.mp3"]},
  {"id": "B",  "cifra": "B",  "frequency": 493.88, "files": ["B.mp3"]}
])JSON";

// PadAudioService joins these names to the notes path as directory names, so they must match the
// folders on disk exactly.
constexpr const char* kBuiltInPads = R"JSON([
  "Pad #0 Default", "Pad #1 Airy High", "Pad #2 Shimmer",
  "Pad #3 Foundation", "Pad #4 Valley", "Pad #5 Full"
])JSON";

// A decoded JSON file, or nothing when it is missing, unreadable or malformed.
std::optional<Json> readJsonFile(const QString& path) {
    if (!QFileInfo(path).isFile()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    // The last argument turns parse exceptions off; malformed text gives a discarded value, tested
    // next.
    Json value = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

// The decoded lists, or nothing when either value has the wrong shape.
std::optional<Catalogue> decode(const Json& notesValue, const Json& padsValue) {
    if (!notesValue.is_array() || !padsValue.is_array()) return std::nullopt;
    Catalogue catalogue;
    try {
        for (const auto& entry : notesValue) catalogue.notes.push_back(Note::fromJson(entry));
    } catch (const std::exception&) {
        // One bad entry rejects the whole catalogue, not just that note.
        return std::nullopt;
    }
    for (const auto& name : padsValue) {
        // Likewise for pads: ["Pad A", 3] yields nothing.
        if (!name.is_string()) return std::nullopt;
        catalogue.padFolders.push_back(name.get<std::string>());
    }
    return catalogue;
}

}  // namespace

bool NotesLoader::load() {
    const QString folder = getNotesDirectory();
    // If getNotesDirectory throws, this is not reached and the earlier catalogue and path stay.
    apply(folder, readCatalogue(folder));
    return true;
}

Catalogue NotesLoader::readCatalogue(const QString& folder) {
    if (auto catalogue = readCatalogueFiles(folder + "/notes.json", folder + "/pads.json")) {
        return std::move(*catalogue);
    }
    return builtInCatalogue();
}

std::optional<Catalogue> NotesLoader::readCatalogueFiles(const QString& notesJson,
                                                         const QString& padsJson) {
    const auto notesValue = readJsonFile(notesJson);
    const auto padsValue = readJsonFile(padsJson);
    // Both files must be readable, so notes from disk are not paired with built-in pads.
    if (!notesValue || !padsValue) return std::nullopt;
    return decode(*notesValue, *padsValue);
}

Catalogue NotesLoader::builtInCatalogue() {
    // The result is used unchecked below, so an edit to either constant must keep it a valid JSON
    // array that decode accepts.
    auto catalogue = decode(Json::parse(kBuiltInNotes), Json::parse(kBuiltInPads));
    // Set only here; a catalogue read from files keeps the default false.
    catalogue->usingDefaults = true;
    return std::move(*catalogue);
}

void NotesLoader::apply(const QString& notesPath, Catalogue catalogue) {
    // Stored even when the built-in catalogue is in use. Until then notesPath() is empty, and
    // PadAudioService starts no sound.
    m_notesPath = notesPath;
    m_catalogue = std::move(catalogue);
}

}  // namespace velmora
