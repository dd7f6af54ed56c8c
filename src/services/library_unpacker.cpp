#include "services/library_unpacker.h"

#include <archive.h>
#include <archive_entry.h>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "services/notes_loader.h"

namespace velmora {
namespace {

using Cause = DownloadFailure::Cause;

const QString kLibraryPrefix = QStringLiteral("notes/");
const QString kNotesCatalogue = QStringLiteral("notes.json");
const QString kPadsCatalogue = QStringLiteral("pads.json");
constexpr std::size_t kReadBlockBytes = 64 * 1024;
// Far above any recording of the library. The size an entry declares is not trusted for more
// than a first reservation, and an entry that inflates past the limit (a zip bomb) is refused
// before it can exhaust memory.
constexpr qsizetype kMaxEntryBytes = qsizetype{512} * 1024 * 1024;
constexpr qsizetype kMaxReservationBytes = qsizetype{16} * 1024 * 1024;

struct ArchiveReaderDeleter {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveReaderDeleter>;

QString readerError(archive* reader) {
    const char* text = archive_error_string(reader);
    return text ? QString::fromUtf8(text) : QStringLiteral("unknown error");
}

QString entryName(archive_entry* entry) {
    if (const char* utf8 = archive_entry_pathname_utf8(entry)) return QString::fromUtf8(utf8);
    if (const char* native = archive_entry_pathname(entry)) return QString::fromLocal8Bit(native);
    return {};
}

bool isWithin(const QString& canonicalRoot, const QString& canonicalPath) {
    return canonicalPath == canonicalRoot || canonicalPath.startsWith(canonicalRoot + '/');
}

// Whether `folder` (existing or not) resolves inside the root once every existing link on the
// way is followed; the deepest existing ancestor decides for the parts still to be created.
bool resolvesWithin(const QString& canonicalRoot, const QString& folder) {
    QString probe = folder;
    while (!QFileInfo::exists(probe)) {
        const QString up = QFileInfo(probe).path();
        if (up == probe) return false;
        probe = up;
    }
    const QString canonical = QFileInfo(probe).canonicalFilePath();
    return !canonical.isEmpty() && isWithin(canonicalRoot, canonical);
}

// Reads the current entry's bytes whole; nullopt with `error` set when the archive is damaged.
std::optional<QByteArray> readEntryData(archive* reader, archive_entry* entry, QString& error) {
    QByteArray content;
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0) {
        content.reserve(static_cast<qsizetype>(
            std::min<la_int64_t>(archive_entry_size(entry), kMaxReservationBytes)));
    }
    std::array<char, kReadBlockBytes> block{};
    for (;;) {
        const la_ssize_t count = archive_read_data(reader, block.data(), block.size());
        if (count == 0) return content;
        if (count < 0) {
            error = readerError(reader);
            return std::nullopt;
        }
        if (content.size() + count > kMaxEntryBytes) {
            error = QStringLiteral("its content passes %1 MB").arg(kMaxEntryBytes / (1024 * 1024));
            return std::nullopt;
        }
        content.append(block.data(), static_cast<qsizetype>(count));
    }
}

// A short write (a full disk takes what fits) is followed by another, whose failure carries the
// file system's reason instead of none.
bool writeWhole(QSaveFile& file, const QByteArray& content) {
    qsizetype written = 0;
    while (written < content.size()) {
        const qint64 count = file.write(content.constData() + written, content.size() - written);
        if (count <= 0) return false;
        written += static_cast<qsizetype>(count);
    }
    return true;
}

DownloadFailure damaged(const QString& detail) {
    return {Cause::damagedArchive, detail};
}

// Folders left by a run that was killed while unpacking: they would only take up room.
void removeStaleStaging(const QString& root) {
    QDir folder(root);
    const QStringList stale =
        folder.entryList({QString::fromLatin1(LibraryUnpacker::kStagingPrefix) + '*'},
                         QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : stale) QDir(folder.filePath(name)).removeRecursively();
}

// Where a catalogue file will come from once the archive is moved in.
QString catalogueSource(const QString& root, const QString& staging, const QString& name) {
    if (QFileInfo::exists(staging + '/' + name)) return QStringLiteral("from the archive");
    if (QFileInfo::exists(root + '/' + name)) return QStringLiteral("already in the folder");
    return QStringLiteral("missing");
}

}  // namespace

LibraryUnpacker::LibraryUnpacker(QString notesFolder) : m_notesFolder(std::move(notesFolder)) {}

std::optional<QString> LibraryUnpacker::targetName(const QString& entryName) {
    QString name = entryName;
    if (name.isEmpty()) return std::nullopt;
    if (name.startsWith(kLibraryPrefix)) name = name.mid(kLibraryPrefix.size());
    // A trailing "/" names a folder; folders come into being as the parents of files.
    if (name.isEmpty() || name.endsWith('/')) return std::nullopt;
    if (climbsOut(entryName)) return std::nullopt;
    return name;
}

bool LibraryUnpacker::climbsOut(const QString& entryName) {
    QString name = entryName;
    if (name.startsWith(kLibraryPrefix)) name = name.mid(kLibraryPrefix.size());
    return QDir::isAbsolutePath(name) || name.split('/').contains(QStringLiteral(".."));
}

std::optional<DownloadFailure> LibraryUnpacker::unpack(const QByteArray& zip,
                                                       const std::atomic<bool>& cancelled) const {
    const QString root = QFileInfo(m_notesFolder).canonicalFilePath();
    if (root.isEmpty()) {
        return DownloadFailure{
            Cause::diskUnwritable,
            QStringLiteral("the notes folder %1 does not exist").arg(m_notesFolder)};
    }
    removeStaleStaging(root);
    // Inside the notes folder, so moving in is a rename on the same file system; removed with
    // everything still in it whatever way this returns.
    QTemporaryDir staging(root + '/' + QString::fromLatin1(kStagingPrefix) + "XXXXXX");
    if (!staging.isValid()) {
        return DownloadFailure::fromPath(root + '/' + QString::fromLatin1(kStagingPrefix),
                                         staging.errorString());
    }
    QStringList names;
    if (std::optional<DownloadFailure> failure = stage(zip, cancelled, staging.path(), names)) {
        return failure;
    }
    if (std::optional<DownloadFailure> failure = checkCatalogue(root, staging.path())) {
        return failure;
    }
    return moveIn(root, staging.path(), names);
}

std::optional<DownloadFailure> LibraryUnpacker::stage(const QByteArray& zip,
                                                      const std::atomic<bool>& cancelled,
                                                      const QString& staging, QStringList& names) {
    ArchiveReader reader(archive_read_new());
    if (!reader) return damaged(QStringLiteral("no memory for an archive reader"));
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_memory(reader.get(), zip.constData(), static_cast<size_t>(zip.size())) !=
        ARCHIVE_OK) {
        return damaged(QStringLiteral("not a zip file: ") + readerError(reader.get()));
    }

    QSet<QString> written;
    for (;;) {
        if (cancelled.load()) return DownloadFailure{Cause::cancelled, QStringLiteral("stopped")};
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) return std::nullopt;
        if (status < ARCHIVE_WARN) {
            return damaged(QStringLiteral("reading the next entry: ") + readerError(reader.get()));
        }

        // Links (symbolic or hard) could point anywhere; only plain files are library content.
        if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr) {
            continue;
        }
        const QString rawName = entryName(entry);
        if (climbsOut(rawName)) {
            return damaged(
                QStringLiteral("the entry \"%1\" leads outside the notes folder").arg(rawName));
        }
        const std::optional<QString> name = targetName(rawName);
        if (!name) continue;

        QString error;
        const std::optional<QByteArray> content = readEntryData(reader.get(), entry, error);
        if (!content) return damaged(QStringLiteral("entry \"%1\": %2").arg(*name, error));

        const QString target = staging + '/' + *name;
        const QString parent = QFileInfo(target).path();
        if (!QDir().mkpath(parent)) {
            return DownloadFailure::fromPath(parent, QString::fromLocal8Bit(std::strerror(errno)),
                                             content->size());
        }
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly) || !writeWhole(file, *content) || !file.commit()) {
            return DownloadFailure::fromWrite(file, content->size());
        }
        if (!written.contains(*name)) {
            written.insert(*name);
            names.append(*name);
        }
    }
}

std::optional<DownloadFailure> LibraryUnpacker::checkCatalogue(const QString& root,
                                                               const QString& staging) {
    const auto resulting = [&](const QString& name) {
        const QString staged = staging + '/' + name;
        return QFileInfo::exists(staged) ? staged : root + '/' + name;
    };
    if (NotesLoader::readCatalogueFiles(resulting(kNotesCatalogue), resulting(kPadsCatalogue))) {
        return std::nullopt;
    }
    return damaged(QStringLiteral("no readable catalogue once unpacked (notes.json %1, "
                                  "pads.json %2)")
                       .arg(catalogueSource(root, staging, kNotesCatalogue),
                            catalogueSource(root, staging, kPadsCatalogue)));
}

std::optional<DownloadFailure> LibraryUnpacker::moveIn(const QString& root, const QString& staging,
                                                       const QStringList& names) {
    // The catalogues go last: should a move fail half way, the catalogue in place never names a
    // sound that is not there yet.
    QStringList ordered = names;
    std::stable_partition(ordered.begin(), ordered.end(), [](const QString& name) {
        return name != kNotesCatalogue && name != kPadsCatalogue;
    });
    for (const QString& name : ordered) {
        const QString target = root + '/' + name;
        const QString parent = QFileInfo(target).path();
        // A link already in the notes folder must not lead a write outside it.
        if (!resolvesWithin(root, parent)) continue;
        if (!QDir().mkpath(parent)) {
            return DownloadFailure::fromPath(parent, QString::fromLocal8Bit(std::strerror(errno)));
        }
        if (!resolvesWithin(root, parent) || QFileInfo(target).isSymLink()) continue;
        // rename() replaces the target in one step: a sound is either the old one or the new.
        if (std::rename(QFile::encodeName(staging + '/' + name).constData(),
                        QFile::encodeName(target).constData()) != 0) {
            return DownloadFailure::fromPath(target, QString::fromLocal8Bit(std::strerror(errno)));
        }
    }
    return std::nullopt;
}

}  // namespace velmora
