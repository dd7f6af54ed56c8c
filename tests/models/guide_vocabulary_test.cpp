#include "models/guide_vocabulary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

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

}  // namespace
}  // namespace velmora
