// Writes the spoken count-in ("um" to "doze") as <word>.wav (float mono, 44.1 kHz), each said
// by espeak-ng in Brazilian Portuguese and shaped to sound from its first sample. With --guide
// it writes the spoken guide's section names instead, as <id>.wav. The build runs it; with
// --check it writes nothing, lists each file's length and onset, and fails when a file in the
// folder would not do.
//
//   make_count_in [--guide] ESPEAK_NG OUTPUT_DIR
//   make_count_in [--guide] --check DIR

#include <sndfile.h>
#include <soxr.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "models/guide_vocabulary.h"
#include "spoken_count.h"

// POSIX leaves this declaration to the program; speak passes it on so the child gets the same
// environment.
extern char** environ;

namespace {

using velmora::tools::kCountSampleRate;

// espeak-ng's words a minute: the count-in's pace, quickened for a word that would not fit its
// time otherwise, up to a pace at which the voice is still understood.
constexpr int kFirstWordsPerMinute = 200;
constexpr int kWordsPerMinuteStep = 40;
constexpr int kFastestWordsPerMinute = 440;

struct SpokenWord {
    std::string text;  // as the voice reads it
    std::string file;  // its name in the folder
};

struct WordSet {
    std::vector<SpokenWord> words;
    double longestSeconds = 0.0;
};

WordSet countInWords() {
    WordSet set{{}, velmora::tools::kCountLongestSeconds};
    for (std::size_t i = 0; i < velmora::tools::kCountWords.size(); ++i)
        set.words.push_back({velmora::tools::kCountWords[i], velmora::tools::kCountFiles[i]});
    return set;
}

WordSet guideWords() {
    WordSet set{{}, velmora::tools::kGuideLongestSeconds};
    for (const velmora::GuideWord& word : velmora::kGuideWords)
        set.words.push_back({std::string(word.displayName), std::string(word.id) + ".wav"});
    return set;
}

// What readMono fills in: the samples at whatever rate the file had, which toCountRate or
// countWordProblem then deals with.
struct Sound {
    std::vector<float> samples;  // mono
    int rate = 0;
};

// Reads a whole file and averages its channels into one. It returns false for a file that cannot
// be opened or holds no frames, and leaves sound untouched then.
bool readMono(const std::filesystem::path& path, Sound& sound) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // sf_open may succeed on a file with no audio in it, so the handle still has to be closed on
    // this path.
    if (file == nullptr || info.channels < 1 || info.frames <= 0) {
        if (file) sf_close(file);
        return false;
    }
    std::vector<float> interleaved(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t read = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    sound.rate = info.samplerate;
    // Sized by the frames really read, not by the header's count, so a short read gives a shorter
    // sound and not one padded with silence.
    sound.samples.assign(static_cast<std::size_t>(read), 0.0F);
    // Each channel adds its share: a stereo frame of 0.5 and 0.1 becomes 0.25 + 0.05 = 0.3, so the
    // mix cannot exceed the loudest channel.
    for (std::size_t frame = 0; frame < sound.samples.size(); ++frame)
        for (int channel = 0; channel < info.channels; ++channel)
            sound.samples[frame] += interleaved[frame * static_cast<std::size_t>(info.channels) +
                                                static_cast<std::size_t>(channel)] /
                                    static_cast<float>(info.channels);
    return true;
}

// Stores the samples as 32-bit floats, so the peak and the faded end that check measures later are
// not altered by rounding to integers.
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

// Resamples to kCountSampleRate in one call, or copies the samples when the rate already fits. An
// error from soxr gives an empty vector.
std::vector<float> toCountRate(const Sound& sound) {
    if (sound.rate == kCountSampleRate) return sound.samples;
    const double ratio = static_cast<double>(kCountSampleRate) / sound.rate;
    // The output must be allocated before its exact length is known. At 22050 Hz the ratio is 2,
    // so 10000 samples get room for 20016; the 16 spare ones cover rounding, and the resize below
    // cuts the vector to what soxr wrote.
    std::vector<float> out(
        static_cast<std::size_t>(static_cast<double>(sound.samples.size()) * ratio) + 16);
    std::size_t written = 0;
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    // soxr_oneshot returns a null pointer on success and an error string otherwise, so a true
    // condition means failure.
    if (soxr_oneshot(sound.rate, kCountSampleRate, 1, sound.samples.data(), sound.samples.size(),
                     nullptr, out.data(), out.size(), &written, &io, &quality, nullptr))
        return {};
    out.resize(written);
    return out;
}

// Runs espeak-ng with its arguments as given: no shell sees the word or the path.
bool speak(const char* espeak, const std::string& word, int wordsPerMinute,
           const std::filesystem::path& wav) {
    const std::string output = wav.string();
    const std::string pace = std::to_string(wordsPerMinute);
    std::vector<std::string> args = {espeak, "-v", "pt-br", "-s", pace, "-w", output, word};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, espeak, nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The word said and shaped at the count-in's pace, or faster when it would last longer than
// `longestSeconds`; empty when the voice could not say it.
std::vector<float> sayWord(const char* espeak, const SpokenWord& word, double longestSeconds,
                           const std::filesystem::path& folder) {
    const std::filesystem::path spoken = folder / (word.file + ".spoken");
    std::vector<float> shaped;
    for (int pace = kFirstWordsPerMinute; pace <= kFastestWordsPerMinute;
         pace += kWordsPerMinuteStep) {
        Sound sound;
        if (!speak(espeak, word.text, pace, spoken) || !readMono(spoken, sound)) break;
        shaped = velmora::tools::shapeCountWord(toCountRate(sound), kCountSampleRate);
        if (static_cast<double>(shaped.size()) <= longestSeconds * kCountSampleRate) break;
    }
    std::filesystem::remove(spoken);
    return shaped;
}

int generate(const WordSet& set, const char* espeak, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    for (const SpokenWord& word : set.words) {
        const std::vector<float> shaped = sayWord(espeak, word, set.longestSeconds, folder);
        if (shaped.empty()) {
            std::fprintf(stderr, "%s could not say \"%s\"\n", espeak, word.text.c_str());
            return 1;
        }
        if (!writeFloatWav(folder / word.file, shaped)) {
            std::fprintf(stderr, "cannot write %s\n", (folder / word.file).c_str());
            return 1;
        }
    }
    return 0;
}

int check(const WordSet& set, const std::filesystem::path& folder) {
    constexpr double kMillisecondsPerSecond = 1000.0;
    int failures = 0;
    for (const SpokenWord& word : set.words) {
        const std::filesystem::path path = folder / word.file;
        Sound sound;
        std::string problem = "unreadable";
        if (readMono(path, sound)) {
            problem =
                velmora::tools::countWordProblem(sound.samples, sound.rate, set.longestSeconds);
            std::printf("%-18s %.3f s, onset %.1f ms\n", word.file.c_str(),
                        static_cast<double>(sound.samples.size()) / sound.rate,
                        kMillisecondsPerSecond *
                            static_cast<double>(velmora::tools::countWordOnset(sound.samples)) /
                            sound.rate);
        }
        if (problem.empty()) continue;
        std::fprintf(stderr, "%s: %s\n", path.c_str(), problem.c_str());
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool guide = !args.empty() && args.front() == "--guide";
    if (guide) args.erase(args.begin());
    const WordSet set = guide ? guideWords() : countInWords();
    if (args.size() == 2 && args[0] == "--check") return check(set, args[1]);
    if (args.size() == 2) return generate(set, args[0].c_str(), args[1]);
    std::fprintf(stderr,
                 "usage: make_count_in [--guide] ESPEAK_NG OUTPUT_DIR\n"
                 "       make_count_in [--guide] --check DIR\n");
    return 2;
}
