/*
 * Decides from file names alone which file plays each of the twelve keys. Each audio name is cut
 * into tokens, the tokens are searched for a key, and the result goes to the major candidates, the
 * minor files or the unused ones. The candidates are then sorted, so the first one of each pitch
 * class takes its slot and the rest become unused. No file is opened and no state is kept between
 * calls.
 */
#include "services/padpack/pad_pack_matcher.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <tuple>

namespace velmora {
namespace {

// Indexed by pitch class and spelled with sharps only, so a file named "Db" is shown as "C#".
constexpr std::array<const char*, PadPackMatch::kKeys> kKeyNames = {
    "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
// Pitch classes of the natural notes A..G.
constexpr std::array<int, 7> kNaturalPitch = {9, 11, 0, 2, 4, 5, 7};
// Lossless copies of a key are preferred over lossy ones when a pack holds both.
constexpr std::array<std::string_view, 6> kAudioExtensions = {"wav",  "aiff", "aif",
                                                              "flac", "ogg",  "mp3"};

// The cast to unsigned char matters: std::tolower is undefined for negative values, which UTF-8
// bytes above 127 become where char is signed.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view baseName(std::string_view name) {
    const auto slash = name.find_last_of("/\\");
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// The rank is the position in kAudioExtensions, lower being better: "C.WAV" gives 0 and "C.mp3"
// gives 5. An unknown or absent extension gives nullopt.
std::optional<std::size_t> extensionRank(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string extension = lower(name.substr(dot + 1));
    for (std::size_t i = 0; i < kAudioExtensions.size(); ++i) {
        if (extension == kAudioExtensions[i]) return i;
    }
    return std::nullopt;
}

// Resource forks and folders that archivers of one desktop add beside every file.
bool isArchiverLeftover(std::string_view name) {
    // The first test catches the folder at the top of an archive, the second one deeper down.
    return name.starts_with("__MACOSX/") || name.find("/__MACOSX/") != std::string_view::npos ||
           baseName(name).starts_with("._");
}

// '#' stays inside a token, so "01 - C#m" becomes "01" and "C#m". Runs of separators yield no
// empty tokens.
std::vector<std::string> tokens(std::string_view stem) {
    std::vector<std::string> out;
    std::string current;
    for (const char c : stem) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '#') {
            current.push_back(c);
        } else if (!current.empty()) {
            out.push_back(std::move(current));
            current.clear();
        }
    }
    // The last token has no separator after it to push it out.
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

bool isNumber(const std::string& token) {
    return std::all_of(token.begin(), token.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

enum class Quality { unsaid, major, minor };

// "m", "min", "minor" mark minor; "M", "maj", "major" major. Only the single letter is told
// apart by case.
std::optional<Quality> qualityOf(std::string_view text) {
    // Empty text is a valid answer, which lets a bare "C" pass as a key; nullopt means the text is
    // no quality at all.
    if (text.empty()) return Quality::unsaid;
    if (text == "m") return Quality::minor;
    if (text == "M") return Quality::major;
    const std::string word = lower(text);
    if (word == "min" || word == "minor") return Quality::minor;
    if (word == "maj" || word == "major") return Quality::major;
    return std::nullopt;
}

// Semitones to add to the natural note. Callers dereference the result unchecked, so they must
// pass only words listed here.
std::optional<int> accidentalOf(std::string_view text) {
    const std::string word = lower(text);
    if (word == "#" || word == "s" || word == "sharp") return 1;
    if (word == "b" || word == "flat") return -1;
    return std::nullopt;
}

// The pitch is not wrapped yet: "Cb" leaves -1 and "B#" leaves 12. keyOf brings it back to 0..11.
struct Parsed {
    int pitch = 0;
    bool accidentalSaid = false;
    Quality quality = Quality::unsaid;
};

// A token such as "C", "C#", "Cs", "Db", "Csharp", "C#m", "Cmaj", "Dbminor".
std::optional<Parsed> parseKeyToken(const std::string& token) {
    if (token.empty()) return std::nullopt;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(token[0])));
    // This also keeps the index into kNaturalPitch within its seven entries.
    if (letter < 'A' || letter > 'G') return std::nullopt;
    Parsed parsed{kNaturalPitch[static_cast<std::size_t>(letter - 'A')], false, Quality::unsaid};
    const std::string_view rest = std::string_view(token).substr(1);
    // Longest accidental first, so "Csharpm" is not read as "C" + "s" + "harpm".
    for (const std::string_view accidental : {"sharp", "flat", "#", "s", "b"}) {
        const std::string head = lower(rest.substr(0, accidental.size()));
        if (head != accidental) continue;
        // An accidental counts only if nothing or a quality follows it. "Dbm" is D (2) minus 1, so
        // pitch 1, minor.
        if (const auto quality = qualityOf(rest.substr(accidental.size()))) {
            parsed.pitch += *accidentalOf(accidental);
            parsed.accidentalSaid = true;
            parsed.quality = *quality;
            return parsed;
        }
    }
    // Without an accidental the whole remainder must be a quality: "Cmaj" passes, while "Dark"
    // leaves "ark" and is no key.
    if (const auto quality = qualityOf(rest)) {
        parsed.quality = *quality;
        return parsed;
    }
    return std::nullopt;
}

struct Candidate {
    std::string name;
    NamedKey key;
    std::size_t extension = 0;
};

}  // namespace

std::vector<int> PadPackMatch::missingKeys() const {
    std::vector<int> missing;
    for (int key = 0; key < kKeys; ++key) {
        if (!keys[static_cast<std::size_t>(key)]) missing.push_back(key);
    }
    return missing;
}

bool PadPackMatcher::isAudioName(const std::string& name) {
    return extensionRank(name).has_value() && !isArchiverLeftover(name);
}

std::string PadPackMatcher::keyName(int pitchClass) {
    // The second modulo handles negatives, as C++ keeps the sign: -1 % 12 is -1, and adding 12
    // gives 11, "B".
    return kKeyNames[static_cast<std::size_t>(((pitchClass % 12) + 12) % 12)];
}

std::optional<NamedKey> PadPackMatcher::keyOf(const std::string& name) {
    std::string_view stem = baseName(name);
    if (const auto dot = stem.rfind('.'); dot != std::string_view::npos) stem = stem.substr(0, dot);
    std::vector<std::string> words = tokens(stem);
    // A track number leads the name; a number elsewhere may belong to the pack's own title.
    while (!words.empty() && isNumber(words.front())) words.erase(words.begin());

    // Remembers the case of the key's letter, so in "C in a" the later "a" does not displace the
    // capital C.
    struct Found {
        Parsed parsed;
        bool capital = false;
    };
    std::optional<Found> chosen;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::optional<Parsed> parsed = parseKeyToken(words[i]);
        if (!parsed) continue;
        std::size_t next = i + 1;
        // "C sharp minor" takes "sharp" here, making pitch 1, and then "minor" below. A separate
        // "b" is not joined on, as it is itself a key letter.
        if (!parsed->accidentalSaid && parsed->quality == Quality::unsaid && next < words.size()) {
            const std::string word = lower(words[next]);
            if (word == "sharp" || word == "flat" || word == "#") {
                parsed->pitch += *accidentalOf(word);
                parsed->accidentalSaid = true;
                ++next;
            }
        }
        // The loop still visits the words consumed here, but none of them parses as a key, so they
        // cannot replace the choice.
        if (parsed->quality == Quality::unsaid && next < words.size()) {
            if (const auto quality = qualityOf(words[next])) {
                parsed->quality = *quality;
            }
        }
        const bool capital = std::isupper(static_cast<unsigned char>(words[i][0])) != 0;
        // A capital letter names a key more surely than a lower-case word ("a", "e"); among
        // equals the last one wins, as titles come before keys ("Warm Pad C").
        if (!chosen || capital || !chosen->capital) chosen = Found{*parsed, capital};
    }
    if (!chosen) return std::nullopt;
    // A key with no stated quality counts as major.
    return NamedKey{((chosen->parsed.pitch % 12) + 12) % 12,
                    chosen->parsed.quality == Quality::minor};
}

PadPackMatch PadPackMatcher::match(const std::vector<std::string>& names) {
    PadPackMatch result;
    std::vector<Candidate> majors;
    for (const std::string& name : names) {
        if (!isAudioName(name)) continue;
        const std::optional<NamedKey> key = keyOf(name);
        if (!key) {
            result.unused.push_back(name);
        } else if (key->minor) {
            // Minor files never fill a slot, even when their key has no other file; they are only
            // reported.
            result.minorFiles.push_back({name, key->pitchClass});
        } else {
            // isAudioName has already passed, so the rank is present.
            majors.push_back({name, *key, *extensionRank(name)});
        }
    }
    // The same choice whatever order the folder or archive lists its files in.
    std::sort(majors.begin(), majors.end(), [](const Candidate& a, const Candidate& b) {
        return std::tie(a.key.pitchClass, a.extension, a.name) <
               std::tie(b.key.pitchClass, b.extension, b.name);
    });
    for (Candidate& candidate : majors) {
        // With "C.mp3" and "C.wav", the wav sorts first (rank 0 before 5) and takes the slot, and
        // the mp3 goes to unused. Equal ranks are settled by name.
        auto& slot = result.keys[static_cast<std::size_t>(candidate.key.pitchClass)];
        if (slot) {
            result.unused.push_back(std::move(candidate.name));
        } else {
            slot = std::move(candidate.name);
        }
    }
    std::sort(result.unused.begin(), result.unused.end());
    std::sort(result.minorFiles.begin(), result.minorFiles.end(),
              [](const PadPackMatch::MinorFile& a, const PadPackMatch::MinorFile& b) {
                  return std::tie(a.pitchClass, a.name) < std::tie(b.pitchClass, b.name);
              });
    return result;
}

}  // namespace velmora
