#pragma once

#include <memory>
#include <string>
#include <vector>

struct archive;

namespace velmora::soundlib {

// Writes a zip file entry by entry (libarchive). Entries carry a fixed time stamp so the same
// content always gives the same archive bytes.
class ZipArchiveWriter {
  public:
    // Throws std::runtime_error when the file cannot be created.
    explicit ZipArchiveWriter(const std::string& path);
    ~ZipArchiveWriter();
    ZipArchiveWriter(const ZipArchiveWriter&) = delete;
    ZipArchiveWriter& operator=(const ZipArchiveWriter&) = delete;

    void addFolder(const std::string& name);  // name ends with "/"
    // compress: deflate; otherwise stored, for data that is already compressed (MP3).
    void addFile(const std::string& name, const std::vector<unsigned char>& bytes, bool compress);
    // Throws when the archive cannot be completed.
    void close();

  private:
    void check(int status, const char* what);

    archive* m_archive = nullptr;
};

}  // namespace velmora::soundlib
