#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// A word the spoken guide can say before a section: its id (ASCII, the name of its recording,
// assets/audio/guide/<id>.wav) and the name shown for it (UTF-8, the text the voice says).
struct GuideWord {
    std::string_view id;
    std::string_view displayName;
};

// Every word the guide knows, in the order a picker lists them: "Intro", "Verso 1" to
// "Verso 6", "Pré-refrão 1" to 3, "Refrão 1" to 4, "Ponte 1" to 3, "Interlúdio",
// "Instrumental", "Solo", "Final", "Tag".
inline constexpr std::array<GuideWord, 22> kGuideWords = {{
    {"intro", "Intro"},
    {"verso_1", "Verso 1"},
    {"verso_2", "Verso 2"},
    {"verso_3", "Verso 3"},
    {"verso_4", "Verso 4"},
    {"verso_5", "Verso 5"},
    {"verso_6", "Verso 6"},
    {"pre_refrao_1", "Pré-refrão 1"},
    {"pre_refrao_2", "Pré-refrão 2"},
    {"pre_refrao_3", "Pré-refrão 3"},
    {"refrao_1", "Refrão 1"},
    {"refrao_2", "Refrão 2"},
    {"refrao_3", "Refrão 3"},
    {"refrao_4", "Refrão 4"},
    {"ponte_1", "Ponte 1"},
    {"ponte_2", "Ponte 2"},
    {"ponte_3", "Ponte 3"},
    {"interludio", "Interlúdio"},
    {"instrumental", "Instrumental"},
    {"solo", "Solo"},
    {"final", "Final"},
    {"tag", "Tag"},
}};

// The id of the word the guide says for a section named `sectionName` (UTF-8), or none. Case,
// accents, spaces and hyphens do not matter ("REFRAO2", "pre refrão 1" and "Pré-refrão 1" all
// match), nor spaces around the name; a numbered name given bare ("Verso", "Refrão") is its
// first. Any other name, or a number the guide has no word for ("Verso 7"), gives none.
std::optional<std::string> guideWordFor(std::string_view sectionName);

}  // namespace velmora
