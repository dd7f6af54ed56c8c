#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "models/note.h"

namespace velmora {

// The keys and pad folders (timbres) of the sound library.
struct Catalogue {
    std::vector<Note> notes;
    std::vector<std::string> padFolders;
    bool usingDefaults = false;
};

// Reads notes.json and pads.json from the notes folder, falling back as a whole to the built-in
// catalogue when either is missing or malformed. UI thread, except the static readers.
class NotesLoader {
  public:
    // Sets notesPath from the notes folder, then reads the catalogue. Always returns true;
    // throws only when the notes folder cannot be created.
    bool load();

    // The catalogue in `folder`, or the built-in one. Never fails; safe on any thread.
    static Catalogue readCatalogue(const QString& folder);
    // The catalogue in these two files, or nullopt when either is missing or malformed. Never
    // fails; safe on any thread.
    static std::optional<Catalogue> readCatalogueFiles(const QString& notesJson,
                                                       const QString& padsJson);
    static Catalogue builtInCatalogue();

    // Installs a catalogue read elsewhere (e.g. on a worker thread).
    void apply(const QString& notesPath, Catalogue catalogue);

    // Copies: changing the loader later does not change a list already returned.
    std::vector<Note> notes() const { return m_catalogue.notes; }
    std::vector<std::string> padFolders() const { return m_catalogue.padFolders; }
    const std::optional<QString>& notesPath() const { return m_notesPath; }
    bool usingDefaults() const { return m_catalogue.usingDefaults; }

  private:
    Catalogue m_catalogue;
    std::optional<QString> m_notesPath;
};

}  // namespace velmora
