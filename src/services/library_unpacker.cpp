#include "services/library_unpacker.h"

#include <archive.h>
#include <archive_entry.h>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <memory>

namespace velmora {
namespace {

const QString kLibraryPrefix = QStringLiteral("notes/");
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
    return text ? QString::fromUtf8(text) : QStringLiteral("erro desconhecido");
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
            error = QStringLiteral("o conteudo passa de %1 MB").arg(kMaxEntryBytes / (1024 * 1024));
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

}  // namespace

LibraryUnpacker::LibraryUnpacker(QString notesFolder) : m_notesFolder(std::move(notesFolder)) {}

std::optional<QString> LibraryUnpacker::targetName(const QString& entryName) {
    QString name = entryName;
    if (name.isEmpty()) return std::nullopt;
    if (name.startsWith(kLibraryPrefix)) name = name.mid(kLibraryPrefix.size());
    // A trailing "/" names a folder; folders come into being as the parents of files.
    if (name.isEmpty() || name.endsWith('/')) return std::nullopt;
    if (QDir::isAbsolutePath(name)) return std::nullopt;
    const QStringList segments = name.split('/');
    if (segments.contains(QStringLiteral(".."))) return std::nullopt;
    return name;
}

std::optional<QString> LibraryUnpacker::unpack(const QByteArray& zip,
                                               const std::atomic<bool>& cancelled) const {
    const QString root = QFileInfo(m_notesFolder).canonicalFilePath();
    if (root.isEmpty()) {
        return QStringLiteral("A pasta de sons %1 nao existe").arg(m_notesFolder);
    }
    // A damaged archive (a body cut short without an announced length looks like one) is
    // refused before anything is written: half a library would pass for a complete one.
    if (std::optional<QString> failure = walk(zip, cancelled, nullptr)) return failure;
    return walk(zip, cancelled, &root);
}

std::optional<QString> LibraryUnpacker::walk(const QByteArray& zip,
                                             const std::atomic<bool>& cancelled,
                                             const QString* root) {
    ArchiveReader reader(archive_read_new());
    if (!reader) return QStringLiteral("Sem memoria para ler o arquivo baixado");
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_memory(reader.get(), zip.constData(), static_cast<size_t>(zip.size())) !=
        ARCHIVE_OK) {
        return QStringLiteral("O arquivo baixado nao e um zip valido: %1")
            .arg(readerError(reader.get()));
    }

    for (;;) {
        if (cancelled.load()) return QStringLiteral("Extracao cancelada");
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) return std::nullopt;
        if (status < ARCHIVE_WARN) {
            return QStringLiteral("O arquivo baixado esta corrompido: %1")
                .arg(readerError(reader.get()));
        }

        // Links (symbolic or hard) could point anywhere; only plain files are library content.
        if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr) {
            continue;
        }
        const std::optional<QString> name = targetName(entryName(entry));
        if (!name) continue;

        QString error;
        const std::optional<QByteArray> content = readEntryData(reader.get(), entry, error);
        if (!content) {
            return QStringLiteral("O arquivo baixado esta corrompido (%1): %2").arg(*name, error);
        }
        if (!root) continue;

        const QString target = *root + '/' + *name;
        const QString parent = QFileInfo(target).path();
        // A link already in the notes folder must not lead a write outside it.
        if (!resolvesWithin(*root, parent)) continue;
        if (!QDir().mkpath(parent)) {
            return QStringLiteral("Nao foi possivel criar a pasta %1").arg(parent);
        }
        if (!resolvesWithin(*root, parent) || QFileInfo(target).isSymLink()) continue;

        // Written beside the target and renamed over it, so an interrupted run never leaves a
        // half-written sound where a whole one was.
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly) || !writeWhole(file, *content) || !file.commit()) {
            return QStringLiteral("Nao foi possivel gravar %1: %2").arg(target, file.errorString());
        }
    }
}

}  // namespace velmora
