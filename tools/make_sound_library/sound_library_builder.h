#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <vector>

#include "pad_timbre.h"

namespace velmora::soundlib {

struct BuildOptions {
    std::filesystem::path outDir;
    bool quick = false;  // two timbres, short loops: a library for tests
    std::uint64_t seed = 1;
    unsigned jobs = 0;  // worker threads; 0 = one per core
};

struct BuildReport {
    std::filesystem::path archive;
    std::uintmax_t archiveBytes = 0;
    std::size_t files = 0;
    double seconds = 0.0;
};

// Renders every timbre in every key, encodes the loops, writes the catalogues and packs
// outDir/notes-data.zip (entries under "notes/"). The unpacked tree stays in outDir/notes.
class SoundLibraryBuilder {
  public:
    static constexpr int kSampleRate = 44100;
    static constexpr std::size_t kFullLoopFrames = std::size_t{1} << 20;   // about 23.8 s
    static constexpr std::size_t kQuickLoopFrames = std::size_t{1} << 17;  // about 3 s
    // Loudness of every loop; leaves room for the peaks of a dense random-phase texture.
    static constexpr double kTargetRmsDb = -20.0;
    static constexpr const char* kArchiveName = "notes-data.zip";

    // The timbres a build makes, in the order pads.json lists them.
    static std::vector<const PadTimbre*> timbres(bool quick);

    // Throws std::runtime_error (with the failing file or folder named) on any failure; a
    // previous archive at the same place is replaced only by a complete new one.
    static BuildReport build(const BuildOptions& options, std::ostream& progress);
};

}  // namespace velmora::soundlib
