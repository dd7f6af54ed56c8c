#include "models/guide_vocabulary.h"

#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "audio/click_sound_decoder.h"

namespace velmora {
namespace {

struct NameCase {
    const char* name;
    std::optional<std::string> word;
};

class GuideWordFor : public ::testing::TestWithParam<NameCase> {};

TEST_P(GuideWordFor, FindsTheWordASectionNameStandsFor) {
    EXPECT_EQ(guideWordFor(GetParam().name), GetParam().word) << '"' << GetParam().name << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Names, GuideWordFor,
    ::testing::Values(
        // As shown, and with case, accents and separators written otherwise.
        NameCase{"Refrão 2", "refrao_2"}, NameCase{"refrao 2", "refrao_2"},
        NameCase{"REFRÃO 2", "refrao_2"}, NameCase{"Refrao2", "refrao_2"},
        NameCase{"Pré-refrão 1", "pre_refrao_1"}, NameCase{"Pre-refrão 1", "pre_refrao_1"},
        NameCase{"pré refrão 1", "pre_refrao_1"}, NameCase{"PRÉ-REFRÃO 3", "pre_refrao_3"},
        NameCase{"Interludio", "interludio"}, NameCase{"INTERLÚDIO", "interludio"},
        NameCase{"  Verso 6\t", "verso_6"}, NameCase{"tag", "tag"},
        // Bare, a numbered name is its first; "Refrão" is not the end of "Pré-refrão".
        NameCase{"Verso", "verso_1"}, NameCase{"Refrão", "refrao_1"}, NameCase{"Ponte", "ponte_1"},
        NameCase{"Pré-refrão", "pre_refrao_1"}, NameCase{" pre refrao ", "pre_refrao_1"},
        // Numbers the guide has no word for, names it does not know, and none at all.
        NameCase{"Verso 7", std::nullopt}, NameCase{"Refrão 5", std::nullopt},
        NameCase{"Ponte 4", std::nullopt}, NameCase{"Verso 0", std::nullopt},
        NameCase{"Verso 01", std::nullopt}, NameCase{"Verso 11", std::nullopt},
        NameCase{"Intro 1", std::nullopt}, NameCase{"Solo 2", std::nullopt},
        NameCase{"Coda", std::nullopt}, NameCase{"Pré", std::nullopt},
        NameCase{"Verso 1 e 2", std::nullopt}, NameCase{"Refrões", std::nullopt},
        NameCase{"", std::nullopt}, NameCase{"   ", std::nullopt}));

// Each shown name leads back to its own word, and the ids are distinct file names in ASCII.
TEST(GuideVocabularyTest, EachDisplayNameFindsItsOwnId) {
    std::set<std::string_view> ids;
    for (const GuideWord& word : kGuideWords) {
        EXPECT_EQ(guideWordFor(word.displayName), std::string(word.id)) << word.displayName;
        EXPECT_TRUE(ids.insert(word.id).second) << "twice: " << word.id;
        EXPECT_TRUE(std::all_of(word.id.begin(), word.id.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || c == '_' || (c >= '0' && c <= '9');
        })) << word.id;
    }
}

// The level (RMS, a share of full scale) of each whole `window` samples of a word.
std::vector<double> windowLevels(const std::vector<float>& samples, std::size_t window) {
    std::vector<double> levels;
    for (std::size_t start = 0; start + window <= samples.size(); start += window) {
        double sum = 0.0;
        for (std::size_t i = start; i < start + window; ++i) sum += samples[i] * samples[i];
        levels.push_back(std::sqrt(sum / static_cast<double>(window)));
    }
    return levels;
}

// Each word the guide can say is in the program, as speech that starts at once: loud, lasting a
// word rather than a click, sounding within its first 10 ms (the voice leaves a stretch of
// digital silence before a word, which the build cuts), and over within about a beat at 120 bpm.
TEST(GuideVocabularyTest, EveryWordIsSpeechInTheProgramsResources) {
    constexpr std::uint32_t kRate = 44100;
    constexpr std::size_t kWindow = kRate / 200;        // 5 ms
    constexpr double kLongestSeconds = 0.6;             // a beat at 120 bpm, and a little
    constexpr double kSpeechLevel = 0.2;                // a vowel of a word peaking at 0.9
    constexpr double kVoicedShare = 0.1;                // within 20 dB of the loudest
    constexpr std::size_t kShortestVoicedWindows = 30;  // 150 ms: a word, not a tick
    constexpr std::size_t kOnsetWindows = 2;            // 10 ms
    constexpr double kSoundingLevel = 0.005;            // -46 dBFS, far above digital silence
    std::set<std::vector<float>> distinct;
    for (const GuideWord& word : kGuideWords) {
        SCOPED_TRACE(std::string(word.id));
        QFile file(QStringLiteral(":/assets/audio/guide/%1.wav")
                       .arg(QLatin1String(word.id.data(), static_cast<qsizetype>(word.id.size()))));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the word is built into the program";
        const QByteArray bytes = file.readAll();
        const ClickSoundDecoder::Result decoded = ClickSoundDecoder::decode(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), kRate);
        ASSERT_TRUE(decoded.ok()) << decoded.error;
        EXPECT_LE(static_cast<double>(decoded.samples.size()) / kRate, kLongestSeconds);

        const std::vector<double> levels = windowLevels(decoded.samples, kWindow);
        ASSERT_GE(levels.size(), kShortestVoicedWindows);
        const double loudest = *std::max_element(levels.begin(), levels.end());
        EXPECT_GE(loudest, kSpeechLevel);
        const auto voiced = std::count_if(levels.begin(), levels.end(), [loudest](double level) {
            return level >= kVoicedShare * loudest;
        });
        EXPECT_GE(static_cast<std::size_t>(voiced), kShortestVoicedWindows);
        EXPECT_GE(*std::max_element(levels.begin(), levels.begin() + kOnsetWindows), kSoundingLevel)
            << "sounds from its start";
        distinct.insert(decoded.samples);
    }
    EXPECT_EQ(distinct.size(), kGuideWords.size()) << "each word said apart";
}

}  // namespace
}  // namespace velmora
