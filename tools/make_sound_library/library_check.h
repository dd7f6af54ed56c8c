#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "loop_analysis.h"

namespace velmora::soundlib {

struct CheckedLoop {
    std::string entry;  // name inside the archive
    std::string folder;
    std::string keyId;
    int pitchClass = 0;
    LoopMeasures measures;
    std::vector<std::string> failures;
};

struct LibraryCheckResult {
    std::uintmax_t archiveBytes = 0;
    std::vector<std::string> padFolders;
    std::vector<CheckedLoop> loops;
    std::vector<std::string> problems;  // layout, decoding and level-spread failures

    bool passed() const;
};

// Reads a finished archive the way the app will and measures every loop in it.
class LibraryCheck {
  public:
    static constexpr std::uintmax_t kMaxArchiveBytes = 60'000'000;
    static constexpr int kSampleRate = 44100;

    // Never throws for a bad archive: everything wrong is listed in `problems`.
    static LibraryCheckResult run(const std::filesystem::path& archive, unsigned jobs);
    static void print(const LibraryCheckResult& result, std::ostream& out);
};

}  // namespace velmora::soundlib
