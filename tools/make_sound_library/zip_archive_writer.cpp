/*
 * Builds a zip file through one libarchive handle, opened in the constructor and freed in the
 * destructor. Each add call describes its entry with makeEntry, writes the header and then any
 * data, so entries land in call order. Library statuses go through check(), which turns errors
 * into exceptions. Call close() after the last entry.
 */
#include "zip_archive_writer.h"

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>

namespace velmora::soundlib {
namespace {

constexpr time_t kEntryTime = 1704067200;  // 2024-01-01: a fixed stamp, for reproducible bytes
constexpr int kFileMode = 0644;
constexpr int kFolderMode = 0755;

struct EntryDeleter {
    void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};

std::unique_ptr<archive_entry, EntryDeleter> makeEntry(const std::string& name, mode_t type,
                                                       int permissions, la_int64_t size) {
    std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
    archive_entry_set_pathname_utf8(entry.get(), name.c_str());
    archive_entry_set_filetype(entry.get(), type);
    archive_entry_set_perm(entry.get(), static_cast<mode_t>(permissions));
    archive_entry_set_size(entry.get(), size);
    archive_entry_set_mtime(entry.get(), kEntryTime, 0);
    return entry;
}

}  // namespace

ZipArchiveWriter::ZipArchiveWriter(const std::string& path) : m_archive(archive_write_new()) {
    try {
        check(archive_write_set_format_zip(m_archive), "choose the zip format");
        check(archive_write_open_filename(m_archive, path.c_str()), "create the archive");
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the handle is
        // freed here.
        archive_write_free(m_archive);
        throw;
    }
}

ZipArchiveWriter::~ZipArchiveWriter() {
    if (m_archive) archive_write_free(m_archive);
}

void ZipArchiveWriter::check(int status, const char* what) {
    // Codes fall with severity: ARCHIVE_WARN is -20, ARCHIVE_FAILED -25 and ARCHIVE_FATAL -30, so
    // a warning passes and the last two throw.
    if (status < ARCHIVE_WARN) {
        const char* reason = m_archive ? archive_error_string(m_archive) : nullptr;
        throw std::runtime_error(std::string("cannot ") + what + ": " +
                                 (reason ? reason : "unknown error"));
    }
}

void ZipArchiveWriter::addFolder(const std::string& name) {
    auto entry = makeEntry(name, AE_IFDIR, kFolderMode, 0);
    check(archive_write_header(m_archive, entry.get()), "write a folder entry");
}

void ZipArchiveWriter::addFile(const std::string& name, const std::vector<unsigned char>& bytes,
                               bool compress) {
    // The setting applies to entries whose header is written afterwards, so it must come before
    // archive_write_header.
    check(compress ? archive_write_zip_set_compression_deflate(m_archive)
                   : archive_write_zip_set_compression_store(m_archive),
          "choose the compression");
    auto entry = makeEntry(name, AE_IFREG, kFileMode, static_cast<la_int64_t>(bytes.size()));
    check(archive_write_header(m_archive, entry.get()), "write a file entry");
    // Empty content skips the data call. A short or negative count is passed on as ARCHIVE_FATAL
    // so that check() throws.
    if (!bytes.empty() && archive_write_data(m_archive, bytes.data(), bytes.size()) !=
                              static_cast<la_ssize_t>(bytes.size())) {
        check(ARCHIVE_FATAL, "write file data");
    }
}

void ZipArchiveWriter::close() {
    // The destructor discards the status of its free, so a failure to finish the file is reported
    // only here.
    check(archive_write_close(m_archive), "finish the archive");
}

}  // namespace velmora::soundlib
