/*
 * Loads a whole zip archive into memory through one libarchive handle that lives for a single
 * call. Headers are walked in order, and each entry's data is drained before the next header is
 * requested. Reported libarchive errors free the handle and throw, so the caller gets no partial
 * list.
 */
#include "zip_archive_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>

namespace velmora::soundlib {

std::vector<ZipEntry> ZipArchiveReader::read(const std::string& path) {
    archive* reader = archive_read_new();
    archive_read_support_format_zip(reader);
    auto fail = [&](const char* what) {
        // Copied into a string first, because the message belongs to the handle freed just below.
        const std::string reason =
            archive_error_string(reader) ? archive_error_string(reader) : "unknown error";
        archive_read_free(reader);
        throw std::runtime_error(std::string(what) + ": " + reason);
    };
    if (archive_read_open_filename(reader, path.c_str(), 1 << 16) != ARCHIVE_OK) {
        fail("cannot open the archive");
    }
    std::vector<ZipEntry> entries;
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader, &entry)) == ARCHIVE_OK) {
        ZipEntry item;
        item.name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
        item.isRegularFile = archive_entry_filetype(entry) == AE_IFREG;
        unsigned char buffer[1 << 16];
        la_ssize_t got = 0;
        while ((got = archive_read_data(reader, buffer, sizeof buffer)) > 0) {
            item.bytes.insert(item.bytes.end(), buffer, buffer + got);
        }
        if (got < 0) fail("cannot read an entry");
        entries.push_back(std::move(item));
    }
    // The loop stops on any status but ARCHIVE_OK, so even a warning on a header throws here.
    if (status != ARCHIVE_EOF) fail("cannot read the archive");
    archive_read_free(reader);
    return entries;
}

}  // namespace velmora::soundlib
