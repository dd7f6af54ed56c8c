#include "models/guide_vocabulary.h"

namespace velmora {
namespace {

constexpr unsigned char kLatin1Lead = 0xC3;  // UTF-8 lead byte of U+00C0 to U+00FF
constexpr unsigned char kContinuationFirst = 0x80;
constexpr unsigned char kContinuationLast = 0xBF;
constexpr unsigned char kLowerCaseBit = 0x20;
// The plain letter of U+00C0 + i for i in 0..31 ("À" is 'a', "Ç" is 'c'); the lower-case
// letters are the same 32 places on, and "ÿ" is the only one of them not in this table. A '?'
// has no plain letter: the text is kept as written, so it matches no word.
constexpr std::string_view kPlainLetters = "aaaaaa?ceeeeiiii?nooooo??uuuuy??";

// What is left of a name once case, accents, spaces and hyphens are taken out: "Pré-refrão 2"
// and "PRE REFRAO2" are both "prerefrao2".
std::string matchKey(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte == ' ' || byte == '\t' || byte == '-') continue;
        if (byte >= 'A' && byte <= 'Z') {
            key += static_cast<char>(byte | kLowerCaseBit);
            continue;
        }
        if (byte == kLatin1Lead && i + 1 < name.size()) {
            const auto next = static_cast<unsigned char>(name[i + 1]);
            if (next >= kContinuationFirst && next <= kContinuationLast) {
                const char plain =
                    kPlainLetters[static_cast<std::size_t>((next - kContinuationFirst) & 0x1F)];
                if (plain != '?') {
                    key += plain;
                    ++i;
                    continue;
                }
            }
        }
        key += static_cast<char>(byte);
    }
    return key;
}

}  // namespace

std::optional<std::string> guideWordFor(std::string_view sectionName) {
    const std::string key = matchKey(sectionName);
    if (key.empty()) return std::nullopt;
    // A numbered name given bare is its first: "verso" stands for "verso1".
    const std::string asFirst = key + "1";
    for (const GuideWord& word : kGuideWords) {
        const std::string wordKey = matchKey(word.displayName);
        if (wordKey == key || wordKey == asFirst) return std::string(word.id);
    }
    return std::nullopt;
}

}  // namespace velmora
