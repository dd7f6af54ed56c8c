#pragma once

#include <QString>
#include <optional>

namespace velmora {

// The musician's own timbres in the notes folder: each a folder of loops named as the built-in
// ones, listed in pads.json after them (the file's format unchanged: an array of folder names).
// A folder made here holds a marker file, so a built-in timbre is never renamed or removed.
// pads.json is replaced whole (written beside, then renamed), and never names a folder that is
// not there. UI thread or a worker; blocking; one call at a time per notes folder.
// Each call returns nullopt when done, or the musician's message.
class PadTimbreCatalogue {
  public:
    static constexpr const char* kMarkerName = ".pad-pack";

    explicit PadTimbreCatalogue(QString notesFolder);

    // Why `name` cannot name a new timbre (empty, a path, taken), or nullopt.
    std::optional<QString> checkNewName(const QString& name) const;
    // Moves a complete folder of loops in as `name` and lists it.
    std::optional<QString> add(const QString& stagedFolder, const QString& name) const;
    std::optional<QString> rename(const QString& from, const QString& to) const;
    // A stored song that chose this timbre keeps its choice; the pad service finds no file for
    // it then, as for any missing sound.
    std::optional<QString> remove(const QString& name) const;

    bool isImported(const QString& name) const;

  private:
    std::optional<QString> writeFolders(const std::vector<std::string>& folders) const;

    QString m_notesFolder;
};

}  // namespace velmora
