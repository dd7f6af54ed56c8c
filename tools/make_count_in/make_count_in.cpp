// Writes the spoken count-in ("um" to "doze") as <word>.wav (float mono, 44.1 kHz), each said
// by espeak-ng in Brazilian Portuguese and shaped to sound from its first sample. The build runs
// it; with --check it writes nothing and fails when the files in the folder would not do.
//
//   make_count_in ESPEAK_NG OUTPUT_DIR
//   make_count_in --check DIR

#include <sndfile.h>
#include <soxr.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "spoken_count.h"

extern char** environ;

namespace {

using velmora::tools::kCountFiles;
using velmora::tools::kCountSampleRate;
using velmora::tools::kCountWords;

struct Sound {
    std::vector<float> samples;  // mono
    int rate = 0;
};

bool readMono(const std::filesystem::path& path, Sound& sound) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr || info.channels < 1 || info.frames <= 0) {
        if (file) sf_close(file);
        return false;
    }
    std::vector<float> interleaved(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t read = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    sound.rate = info.samplerate;
    sound.samples.assign(static_cast<std::size_t>(read), 0.0F);
    for (std::size_t frame = 0; frame < sound.samples.size(); ++frame)
        for (int channel = 0; channel < info.channels; ++channel)
            sound.samples[frame] += interleaved[frame * static_cast<std::size_t>(info.channels) +
                                                static_cast<std::size_t>(channel)] /
                                    static_cast<float>(info.channels);
    return true;
}

bool writeFloatWav(const std::filesystem::path& path, const std::vector<float>& samples) {
    SF_INFO info{};
    info.samplerate = kCountSampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) return false;
    const auto frames = static_cast<sf_count_t>(samples.size());
    const bool complete = sf_writef_float(file, samples.data(), frames) == frames;
    sf_close(file);
    return complete;
}

std::vector<float> toCountRate(const Sound& sound) {
    if (sound.rate == kCountSampleRate) return sound.samples;
    const double ratio = static_cast<double>(kCountSampleRate) / sound.rate;
    std::vector<float> out(
        static_cast<std::size_t>(static_cast<double>(sound.samples.size()) * ratio) + 16);
    std::size_t written = 0;
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    if (soxr_oneshot(sound.rate, kCountSampleRate, 1, sound.samples.data(), sound.samples.size(),
                     nullptr, out.data(), out.size(), &written, &io, &quality, nullptr))
        return {};
    out.resize(written);
    return out;
}

// Runs espeak-ng with its arguments as given: no shell sees the word or the path.
bool speak(const char* espeak, const char* word, const std::filesystem::path& wav) {
    const std::string output = wav.string();
    std::vector<std::string> args = {espeak, "-v", "pt-br", "-s", "200", "-w", output, word};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, espeak, nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int generate(const char* espeak, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    for (std::size_t i = 0; i < kCountWords.size(); ++i) {
        const std::filesystem::path spoken = folder / (std::string(kCountFiles[i]) + ".spoken");
        Sound sound;
        if (!speak(espeak, kCountWords[i], spoken) || !readMono(spoken, sound)) {
            std::fprintf(stderr, "%s could not say \"%s\"\n", espeak, kCountWords[i]);
            return 1;
        }
        std::filesystem::remove(spoken);
        const std::vector<float> word =
            velmora::tools::shapeCountWord(toCountRate(sound), kCountSampleRate);
        if (!writeFloatWav(folder / kCountFiles[i], word)) {
            std::fprintf(stderr, "cannot write %s\n", (folder / kCountFiles[i]).c_str());
            return 1;
        }
    }
    return 0;
}

int check(const std::filesystem::path& folder) {
    int failures = 0;
    for (const char* name : kCountFiles) {
        Sound sound;
        std::string problem = "unreadable";
        if (readMono(folder / name, sound))
            problem = velmora::tools::countWordProblem(sound.samples, sound.rate);
        if (problem.empty()) continue;
        std::fprintf(stderr, "%s: %s\n", (folder / name).c_str(), problem.c_str());
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0) return check(argv[2]);
    if (argc == 3) return generate(argv[1], argv[2]);
    std::fprintf(stderr,
                 "usage: make_count_in ESPEAK_NG OUTPUT_DIR\n"
                 "       make_count_in --check DIR\n");
    return 2;
}
