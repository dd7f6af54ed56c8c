/*
 * Adds, renames and removes the musician's timbres, keeping the folders on disk and the list in
 * pads.json in step. Nothing is cached: each change reads the list afresh, edits it and writes it
 * back whole. Adding and renaming move the folder first and undo that if the list cannot be
 * written, while removing writes the list first. A marker file inside a folder decides whether it
 * may be changed.
 */
#include "services/padpack/pad_timbre_catalogue.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "services/notes_loader.h"

namespace velmora {
namespace {

// Counted in QString's UTF-16 units; a name of exactly 60 is accepted.
constexpr int kMaxNameLength = 60;

QString writeFailed() {
    return QStringLiteral("N\u00e3o foi poss\u00edvel gravar na pasta de notas.");
}

// Moves a folder in one step, but only within one file system, so both paths must lie on the same
// one.
bool renamePath(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

}  // namespace

PadTimbreCatalogue::PadTimbreCatalogue(QString notesFolder)
    : m_notesFolder(std::move(notesFolder)) {}

// Stray spaces are refused, not trimmed away. A leading dot is refused too, which keeps timbres
// apart from hidden folders such as those remove makes.
std::optional<QString> PadTimbreCatalogue::checkNewName(const QString& name) const {
    const QString trimmed = name.trimmed();
    // The pad service takes only plain names from the catalogue.
    if (trimmed.isEmpty() || trimmed != name || trimmed.size() > kMaxNameLength ||
        trimmed.startsWith('.') || trimmed.contains('/') || trimmed.contains('\\')) {
        return QStringLiteral("Nome de timbre inv\u00e1lido.");
    }
    const Catalogue catalogue = NotesLoader::readCatalogue(m_notesFolder);
    // add and rename both stop here, so neither writes out a default list.
    if (catalogue.usingDefaults) {
        return QStringLiteral("Baixe a biblioteca de sons antes de importar pads.");
    }
    const auto& folders = catalogue.padFolders;
    // The disk is checked as well as the list, since an unlisted folder may still occupy the name.
    if (std::find(folders.begin(), folders.end(), name.toStdString()) != folders.end() ||
        QFileInfo::exists(m_notesFolder + '/' + name)) {
        return QStringLiteral("J\u00e1 existe um timbre com esse nome.");
    }
    return std::nullopt;
}

// An empty name would look for the marker in the notes folder itself, and a slash would reach into
// other folders.
bool PadTimbreCatalogue::isImported(const QString& name) const {
    return !name.isEmpty() && !name.contains('/') &&
           QFileInfo(m_notesFolder + '/' + name + '/' + kMarkerName).isFile();
}

std::optional<QString> PadTimbreCatalogue::writeFolders(
    const std::vector<std::string>& folders) const {
    QSaveFile file(m_notesFolder + QStringLiteral("/pads.json"));
    const std::string text = nlohmann::ordered_json(folders).dump();
    // QSaveFile replaces pads.json only on commit, so any failure here leaves the old list in
    // place.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        return writeFailed();
    }
    return std::nullopt;
}

// The staged folder must already hold the marker, as it is not written here; without it the timbre
// could not be renamed or removed later. If the list cannot be written, the staged files are
// deleted, not moved back.
std::optional<QString> PadTimbreCatalogue::add(const QString& stagedFolder,
                                               const QString& name) const {
    if (auto problem = checkNewName(name)) return problem;
    std::vector<std::string> folders = NotesLoader::readCatalogue(m_notesFolder).padFolders;
    const QString target = m_notesFolder + '/' + name;
    // The folder goes in first, whole, in one rename: the catalogue never names a folder that
    // is not complete.
    if (!renamePath(stagedFolder, target)) return writeFailed();
    folders.push_back(name.toStdString());
    if (auto problem = writeFolders(folders)) {
        QDir(target).removeRecursively();
        return problem;
    }
    return std::nullopt;
}

std::optional<QString> PadTimbreCatalogue::rename(const QString& from, const QString& to) const {
    if (!isImported(from)) return QStringLiteral("Esse timbre n\u00e3o pode ser alterado.");
    if (auto problem = checkNewName(to)) return problem;
    std::vector<std::string> folders = NotesLoader::readCatalogue(m_notesFolder).padFolders;
    // The entry is replaced where it stands, so the timbre keeps its position in the list.
    const auto entry = std::find(folders.begin(), folders.end(), from.toStdString());
    if (entry == folders.end()) return QStringLiteral("Esse timbre n\u00e3o pode ser alterado.");
    *entry = to.toStdString();
    if (!renamePath(m_notesFolder + '/' + from, m_notesFolder + '/' + to)) return writeFailed();
    if (auto problem = writeFolders(folders)) {
        // The old list still names `from`, so the folder goes back under that name.
        renamePath(m_notesFolder + '/' + to, m_notesFolder + '/' + from);
        return problem;
    }
    return std::nullopt;
}

std::optional<QString> PadTimbreCatalogue::remove(const QString& name) const {
    if (!isImported(name)) return QStringLiteral("Esse timbre n\u00e3o pode ser removido.");
    std::vector<std::string> folders = NotesLoader::readCatalogue(m_notesFolder).padFolders;
    // Drops every entry with this name; the end iterator means there was none.
    const auto kept = std::remove(folders.begin(), folders.end(), name.toStdString());
    if (kept == folders.end()) return QStringLiteral("Esse timbre n\u00e3o pode ser removido.");
    folders.erase(kept, folders.end());
    // Unlisted first, then moved aside and deleted: a crash leaves at worst an unlisted folder.
    if (auto problem = writeFolders(folders)) return problem;
    // The unique suffix avoids a clash with a folder left by an earlier removal.
    const QString aside = m_notesFolder + QStringLiteral("/.removing-") +
                          QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The rename frees the name at once, even if deleting then stops halfway. If it fails, the
    // call still succeeds, as the timbre is already unlisted, but the folder keeps the name taken.
    if (renamePath(m_notesFolder + '/' + name, aside)) QDir(aside).removeRecursively();
    return std::nullopt;
}

}  // namespace velmora
