/*
 * Builds a zip archive in memory with libarchive and returns its bytes. Each entry goes through
 * the same steps: describe it, write its header, then write its data if it is a file with content.
 * The output reaches the byte array through a callback, and a failed step throws
 * std::runtime_error instead of returning half an archive.
 */
#include "support/session/zip_builder.h"

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>
#include <memory>
#include <stdexcept>

namespace velmora::test {
namespace {

constexpr int kFileMode = 0644;
constexpr int kFolderMode = 0755;
constexpr int kLinkMode = 0777;

// libarchive's write callback: the return value is the number of bytes taken, and anything less
// than `size` would count as a partial write.
la_ssize_t appendToBuffer(archive*, void* buffer, const void* data, size_t size) {
    static_cast<QByteArray*>(buffer)->append(static_cast<const char*>(data),
                                             static_cast<qsizetype>(size));
    return static_cast<la_ssize_t>(size);
}

// Statuses below ARCHIVE_WARN are failures and throw; a mere warning passes.
void check(archive* writer, int status) {
    if (status < ARCHIVE_WARN) throw std::runtime_error(archive_error_string(writer));
}

}  // namespace

QByteArray makeZip(const std::vector<ZipEntry>& entries) {
    // Declared before the writer so that it outlives it: freeing an open writer on an exception
    // can still append here.
    QByteArray zip;
    std::unique_ptr<archive, int (*)(archive*)> writer(archive_write_new(), archive_write_free);
    check(writer.get(), archive_write_set_format_zip(writer.get()));
    check(writer.get(), archive_write_open(writer.get(), &zip, nullptr, appendToBuffer, nullptr));
    for (const ZipEntry& item : entries) {
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(),
                                                                       archive_entry_free);
        const QByteArray name = item.name.toUtf8();
        archive_entry_set_pathname_utf8(entry.get(), name.constData());
        switch (item.kind) {
            case ZipEntry::Kind::File:
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                archive_entry_set_perm(entry.get(), kFileMode);
                // The size belongs to the header, so it is set before any data is written.
                archive_entry_set_size(entry.get(), item.content.size());
                break;
            case ZipEntry::Kind::Folder:
                archive_entry_set_filetype(entry.get(), AE_IFDIR);
                archive_entry_set_perm(entry.get(), kFolderMode);
                archive_entry_set_size(entry.get(), 0);
                break;
            case ZipEntry::Kind::Symlink:
                archive_entry_set_filetype(entry.get(), AE_IFLNK);
                archive_entry_set_perm(entry.get(), kLinkMode);
                archive_entry_set_symlink(entry.get(), item.content.constData());
                archive_entry_set_size(entry.get(), 0);
                break;
        }
        check(writer.get(), archive_write_header(writer.get(), entry.get()));
        // Folders, links and empty files consist of their header alone.
        if (item.kind == ZipEntry::Kind::File && !item.content.isEmpty()) {
            const la_ssize_t written = archive_write_data(writer.get(), item.content.constData(),
                                                          static_cast<size_t>(item.content.size()));
            if (written != item.content.size()) throw std::runtime_error("zip entry not written");
        }
    }
    // Closing writes the zip's central directory, so the bytes are complete only after this.
    check(writer.get(), archive_write_close(writer.get()));
    return zip;
}

}  // namespace velmora::test
