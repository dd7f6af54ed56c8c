/*
 * Lists the files of a folder or zip, then gives disk paths for the ones the caller picks. The
 * constructor does the listing, recording names and declared sizes together, and materialise looks
 * the picked names up in that record. A folder's files are used where they lie; a zip is opened a
 * second time and the wanted entries are written out under numbered names. Limits are checked
 * against declared sizes first and, for a zip, against the bytes really read.
 */
#include "services/padpack/pad_pack_source.h"

#include <archive.h>
#include <archive_entry.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <memory>
#include <set>

#include "services/library_unpacker.h"
#include "services/padpack/pad_import_error.h"

namespace velmora {
namespace {

// Serves both as libarchive's read size and as the unpacking buffer.
constexpr std::size_t kReadBlockBytes = 64 * 1024;
constexpr std::int64_t kMegabyte = 1024 * 1024;

// Frees the reader on every way out, including the many throws below.
struct ArchiveReaderDeleter {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveReaderDeleter>;

// These helpers only build the error; the call site throws it.
PadImportError tooManyFiles(int limit) {
    return PadImportError(
        QStringLiteral("O pacote tem arquivos demais (m\u00e1ximo %1).").arg(limit));
}

PadImportError tooBig(const QString& name, std::int64_t limit) {
    return PadImportError(
        QStringLiteral("O arquivo \u201c%1\u201d \u00e9 grande demais (m\u00e1ximo %2 MB).")
            .arg(name)
            .arg(limit / kMegabyte));
}

PadImportError damagedZip() {
    return PadImportError(QStringLiteral("O arquivo zip est\u00e1 danificado."));
}

PadImportError zipBomb() {
    return PadImportError(QStringLiteral("O zip descompactado fica grande demais e foi recusado."));
}

PadImportError cancelledError() {
    return PadImportError(QStringLiteral("Importa\u00e7\u00e3o cancelada."));
}

// Only the zip format is enabled, so a file of another kind ends as a damaged zip.
ArchiveReader openZip(const QString& path) {
    ArchiveReader reader(archive_read_new());
    if (!reader) throw damagedZip();
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(path).constData(),
                                   kReadBlockBytes) != ARCHIVE_OK) {
        throw damagedZip();
    }
    return reader;
}

// Listing and unpacking must both get names from here, or the chosen names would not match on the
// second pass. The result is empty when the entry has no readable name.
QString entryName(archive_entry* entry) {
    if (const char* utf8 = archive_entry_pathname_utf8(entry)) return QString::fromUtf8(utf8);
    if (const char* native = archive_entry_pathname(entry)) return QString::fromLocal8Bit(native);
    return {};
}

}  // namespace

PadPackSource::PadPackSource(QString path, PadPackLimits limits)
    : m_path(std::move(path)), m_limits(limits) {
    const QFileInfo info(m_path);
    if (info.isDir()) {
        listFolder();
    } else if (info.isFile()) {
        // Any regular file is taken for a zip, whatever its suffix.
        m_zip = true;
        listZip();
    } else {
        throw PadImportError(QStringLiteral("A pasta ou o arquivo escolhido n\u00e3o existe."));
    }
}

void PadPackSource::listFolder() {
    // Links are not followed: a pack is what the folder itself holds.
    QDirIterator files(m_path, QDir::Files | QDir::NoSymLinks | QDir::Hidden,
                       QDirIterator::Subdirectories);
    const QDir root(m_path);
    while (files.hasNext()) {
        files.next();
        // Tested before adding: with a limit of 500, the 501st file throws. Hidden files and files
        // that are not audio count too.
        if (static_cast<int>(m_names.size()) >= m_limits.maxFiles)
            throw tooManyFiles(m_limits.maxFiles);
        const std::string name = root.relativeFilePath(files.filePath()).toStdString();
        m_names.push_back(name);
        m_declaredBytes[name] = files.fileInfo().size();
    }
}

void PadPackSource::listZip() {
    ArchiveReader reader = openZip(m_path);
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        // Warnings leave a usable entry and are let through; anything worse ends the import.
        if (status < ARCHIVE_WARN) throw damagedZip();
        const QString name = entryName(entry);
        // A pack that names a way out of its folder is not trusted for anything else either.
        if (LibraryUnpacker::climbsOut(name)) {
            throw PadImportError(
                QStringLiteral("O zip tem caminhos que saem da pasta e foi recusado."));
        }
        // Folders, links and nameless entries carry no contents of their own, so they are neither
        // listed nor counted.
        if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr ||
            name.isEmpty() || name.endsWith('/')) {
            continue;
        }
        if (static_cast<int>(m_names.size()) >= m_limits.maxFiles)
            throw tooManyFiles(m_limits.maxFiles);
        m_names.push_back(name.toStdString());
        // A zip may leave an entry's size unset. It is then recorded as 0, and only the count made
        // while unpacking limits it.
        m_declaredBytes[name.toStdString()] =
            archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
    }
}

// Throws on the first problem, leaving in `unpackFolder` whatever was already written there.
std::map<std::string, QString> PadPackSource::materialise(
    const std::vector<std::string>& chosen, const QString& unpackFolder,
    const std::atomic<bool>& cancelled) const {
    std::map<std::string, QString> paths;
    std::int64_t declaredTotal = 0;
    for (const std::string& name : chosen) {
        // Throws std::out_of_range for a name that was not listed.
        const std::int64_t declared = m_declaredBytes.at(name);
        if (declared > m_limits.maxFileBytes) {
            throw tooBig(QString::fromStdString(name), m_limits.maxFileBytes);
        }
        declaredTotal += declared;
    }
    // The total limit and `cancelled` play no part for a folder, as nothing is copied.
    if (!m_zip) {
        for (const std::string& name : chosen)
            paths[name] = m_path + '/' + QString::fromStdString(name);
        return paths;
    }
    if (declaredTotal > m_limits.maxUnpackedBytes) throw zipBomb();

    // A set, so a name chosen twice does not keep the loop waiting for a file that cannot come.
    const std::set<std::string> wanted(chosen.begin(), chosen.end());
    ArchiveReader reader = openZip(m_path);
    std::int64_t unpacked = 0;
    // The first entry taken, say "pack/01 - C.wav", is written as "1.wav"; the suffix is kept.
    int serial = 0;
    std::array<char, kReadBlockBytes> block{};
    while (paths.size() < wanted.size()) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status < ARCHIVE_WARN) throw damagedZip();
        const std::string name = entryName(entry).toStdString();
        // When two entries share a name, the first one is unpacked and the later ones skipped.
        if (archive_entry_filetype(entry) != AE_IFREG || !wanted.contains(name) ||
            paths.contains(name)) {
            continue;
        }
        // Numbered, not named: an entry's name has no say in where it is written.
        const QString target = unpackFolder + QStringLiteral("/%1.%2").arg(++serial).arg(
                                                  QFileInfo(QString::fromStdString(name)).suffix());
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly)) {
            throw PadImportError(QStringLiteral("N\u00e3o foi poss\u00edvel descompactar o zip."));
        }
        std::int64_t entryBytes = 0;
        for (;;) {
            // Looked at once per block, so a cancellation does not wait for a long file to finish.
            if (cancelled.load()) throw cancelledError();
            const la_ssize_t count = archive_read_data(reader.get(), block.data(), block.size());
            if (count == 0) break;
            if (count < 0) throw damagedZip();
            entryBytes += count;
            unpacked += count;
            // Both limits are tested before the write, so the bytes that pass a limit never reach
            // the disk.
            if (entryBytes > m_limits.maxFileBytes) {
                throw tooBig(QString::fromStdString(name), m_limits.maxFileBytes);
            }
            if (unpacked > m_limits.maxUnpackedBytes) throw zipBomb();
            if (file.write(block.data(), count) != count) {
                throw PadImportError(
                    QStringLiteral("N\u00e3o foi poss\u00edvel descompactar o zip."));
            }
        }
        // Recorded only after the whole entry is read.
        paths[name] = target;
    }
    // The archive ended before every chosen entry turned up.
    if (paths.size() < wanted.size()) throw damagedZip();
    return paths;
}

}  // namespace velmora
