// Writes the four click sounds the metronome ships as assets/audio/<name>.wav (16-bit mono,
// 44.1 kHz). With --check it writes nothing and fails when the files in the folder differ
// from what it would write, so the shipped files stay reproducible.
//
//   make_click_sounds OUTPUT_DIR
//   make_click_sounds --check ASSET_DIR

#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "click_sound_synth.h"

namespace {

using velmora::tools::ClickSound;
using velmora::tools::kClickSampleRate;

// Hands the float samples to libsndfile, which converts them to the 16-bit format named in info.
// Both modes of main write through here, so --check compares files made the same way. On failure
// it has already printed the reason, and the caller only needs to stop.
bool writeWav(const std::filesystem::path& path, const ClickSound& sound) {
    SF_INFO info{};
    info.samplerate = kClickSampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    // libsndfile counts frames, not samples; with one channel the two are equal.
    const auto frames = static_cast<sf_count_t>(sound.samples.size());
    const bool complete = sf_writef_float(file, sound.samples.data(), frames) == frames;
    sf_close(file);
    if (!complete) std::fprintf(stderr, "short write to %s\n", path.c_str());
    return complete;
}

// A file that cannot be opened gives an empty vector instead of an error. In --check a missing
// asset therefore compares unequal to the scratch file, which holds at least a WAV header, and is
// reported as differing.
std::vector<char> readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int usage() {
    std::fprintf(stderr,
                 "usage: make_click_sounds OUTPUT_DIR\n"
                 "       make_click_sounds --check ASSET_DIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (!check && argc != 2) return usage();
    const std::filesystem::path target = argv[check ? 2 : 1];

    const std::vector<ClickSound> sounds = velmora::tools::synthesiseClickSounds();
    if (!check) {
        // The error is not looked at here: if the folder could not be made, the first writeWav
        // fails to open its file and reports that.
        std::error_code error;
        std::filesystem::create_directories(target, error);
        for (const ClickSound& sound : sounds) {
            if (!writeWav(target / (sound.name + ".wav"), sound)) return 1;
        }
        return 0;
    }

    // The process id in the name keeps two checks running at once from overwriting each other's
    // files.
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() /
        ("make_click_sounds_check_" + std::to_string(static_cast<long>(::getpid())));
    std::filesystem::create_directories(scratch);
    int differing = 0;
    for (const ClickSound& sound : sounds) {
        const std::string file = sound.name + ".wav";
        if (!writeWav(scratch / file, sound)) return 1;
        // Whole files are compared byte for byte, header included, so a change of sample rate or
        // format counts as a difference just as a changed sample does.
        if (readAll(scratch / file) != readAll(target / file)) {
            std::fprintf(stderr, "%s differs from what this tool makes\n", (target / file).c_str());
            ++differing;
        }
    }
    std::filesystem::remove_all(scratch);
    // Exit status 1 means a difference or a failed write, while 2 is kept for wrong arguments.
    return differing == 0 ? 0 : 1;
}
