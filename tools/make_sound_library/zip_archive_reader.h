#pragma once

#include <string>
#include <vector>

namespace velmora::soundlib {

struct ZipEntry {
    std::string name;
    bool isRegularFile = false;
    std::vector<unsigned char> bytes;
};

// Reads every entry of a zip file into memory, in stored order (libarchive).
class ZipArchiveReader {
  public:
    // Throws std::runtime_error with libarchive's message on a missing or malformed file.
    static std::vector<ZipEntry> read(const std::string& path);
};

}  // namespace velmora::soundlib
