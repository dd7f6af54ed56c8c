// The click map's timeline against a click track rendered by `klick`, a program nobody here
// wrote: the same tempo-map text, rendered by it to a WAV file, each click found by its onset.

#include <fcntl.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/click_map_timeline.h"
#include "models/klick_tempo_map.h"
#include "models/section_click_map.h"

extern char** environ;

namespace velmora::test {
namespace {

constexpr std::uint32_t kRate = 44100;
// The rendered clicks start at about half of full scale and stay well above this for their
// first milliseconds; nothing else is in the file.
constexpr float kOnsetLevel = 0.05F;
// Below the level this long counts as silence between two clicks (4.5 ms: far shorter than the
// 11 ms between the fastest clicks tested, far longer than a swing of the click's waveform).
constexpr std::size_t kSilenceFrames = 200;

std::optional<std::string> klickProgram() {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t at = 0;
    while (at <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', at), folders.size());
        const std::string candidate = folders.substr(at, end - at) + "/klick";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return std::nullopt;
}

// Runs it to the end; its output goes to `log`. The exit status, or -1 when it did not start.
int runToEnd(const std::string& program, const std::vector<std::string>& arguments,
             const std::string& log) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::vector<float> monoSamples(const std::string& path, std::uint32_t& rate) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return {};
    std::vector<float> interleaved(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    rate = static_cast<std::uint32_t>(info.samplerate);
    std::vector<float> mono(static_cast<std::size_t>(info.frames));
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = interleaved[i * static_cast<std::size_t>(info.channels)];
    return mono;
}

// The first sample above the level after each silence.
std::vector<std::uint64_t> onsets(const std::vector<float>& samples) {
    std::vector<std::uint64_t> found;
    std::size_t quiet = kSilenceFrames;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::fabs(samples[i]) <= kOnsetLevel) {
            ++quiet;
            continue;
        }
        if (quiet >= kSilenceFrames) found.push_back(i);
        quiet = 0;
    }
    return found;
}

struct Comparison {
    std::size_t clicks = 0;
    double medianMs = 0;
    double worstMs = 0;
    std::uint64_t firstOnset = 0;
};

class ClickMapAgainstKlick : public ::testing::Test {
  protected:
    void SetUp() override {
        m_klick = klickProgram();
        if (!m_klick) GTEST_SKIP() << "klick is not installed (Debian: apt-get install klick)";
        ASSERT_TRUE(m_folder.isValid());
    }

    // Renders `text` with klick and lays the same text out as our timeline from klick's first
    // click: the differences, click by click.
    Comparison compare(const std::string& text) {
        const std::string folder = m_folder.path().toStdString();
        const std::string mapPath = folder + "/map.txt";
        const std::string wavPath = folder + "/out.wav";
        std::ofstream(mapPath) << text;
        const int status =
            runToEnd(*m_klick, {"-W", wavPath, "-r", std::to_string(kRate), "-f", mapPath},
                     folder + "/klick.log");
        EXPECT_EQ(status, 0) << "klick refused the map:\n" << text;
        std::uint32_t rate = 0;
        const std::vector<float> samples = monoSamples(wavPath, rate);
        EXPECT_EQ(rate, kRate);
        const std::vector<std::uint64_t> heard = onsets(samples);

        const KlickTempoMap::Reading reading = KlickTempoMap::read(text);
        EXPECT_FALSE(reading.error);
        const std::vector<ClickMapSection> sections = clickMapSections(reading.sections);
        Comparison result;
        if (heard.empty()) {
            ADD_FAILURE() << "no click found in klick's file";
            return result;
        }
        result.firstOnset = heard.front();
        const ClickMapTimeline timeline(sections, kRate, heard.front());
        EXPECT_EQ(heard.size(), timeline.clickCount());
        result.clicks = std::min<std::size_t>(heard.size(), timeline.clickCount());
        std::vector<double> differences;
        for (std::size_t i = 0; i < result.clicks; ++i) {
            const double frames =
                static_cast<double>(timeline.click(i)->frame) - static_cast<double>(heard[i]);
            differences.push_back(std::fabs(frames) * 1000.0 / kRate);
        }
        if (differences.empty()) return result;
        std::sort(differences.begin(), differences.end());
        result.medianMs = differences[differences.size() / 2];
        result.worstMs = differences.back();
        std::printf(
            "| %-34s | %3zu clicks | first at frame %llu | median %.3f ms | worst %.3f ms\n",
            text.substr(0, text.find('\n')).c_str(), result.clicks,
            static_cast<unsigned long long>(result.firstOnset), result.medianMs, result.worstMs);
        return result;
    }

    std::optional<std::string> m_klick;
    QTemporaryDir m_folder;
};

// Steady sections, a metre change to 3/4 and to 7/8 (eighths at twice the tempo), and gradual
// changes up and down: every click within a millisecond of klick's.
TEST_F(ClickMapAgainstKlick, ASongMapClicksWhereKlickClicks) {
    const Comparison result = compare(
        "intro:   2 120\n"
        "verso1:  4 120\n"
        "         2 120-140\n"
        "refrao1: 4 3/4 140\n"
        "ponte1:  2 7/8 100\n"
        "final:   2 140-80\n");
    EXPECT_EQ(result.clicks, 66U);
    EXPECT_LT(result.worstMs, 1.0);
}

// What our writer makes of a map klick reads too (labels from accented names, groups as accent
// patterns, names in comments) and plays the same: metres of eighths with changes of tempo.
TEST_F(ClickMapAgainstKlick, AWrittenMapIsOneKlickPlaysTheSame) {
    const std::string text = KlickTempoMap::write({
        {"Abertura lenta", 2, Metre::sixEight, {}, 60, 90, false},
        {"Refrão 2", 3, Metre::sevenEight, {3, 2, 2}, 100, {}, false},
        {"", 2, Metre::fiveFour, {2, 3}, 200, 100, false},
        {"Coda: fim", 1, Metre::twelveEight, {}, 240, 40, false},
        {"9/8", 2, Metre::nineEight, {}, 180, {}, false},
    });
    const Comparison result = compare(text);
    EXPECT_EQ(result.clicks, 2U * 6 + 3 * 7 + 2 * 5 + 12 + 2 * 9);
    EXPECT_LT(result.worstMs, 1.0);
}

}  // namespace
}  // namespace velmora::test
