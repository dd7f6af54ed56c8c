/*
 * Turns klick tempo map text into song sections and back. KlickTempoMap::read gives each line to
 * its own LineReader, which takes the words from left to right: label, bars, metre, tempo, accent
 * pattern, volume. The first line that does not read ends the whole reading with its number and a
 * message, and no sections are returned. A vamp, and a name that no label can spell, travel in the
 * comment after #, so readComment must recognise what write puts there.
 */
#include "models/klick_tempo_map.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace velmora {
namespace {

// The \r lets text with Windows line ends read the same, since lines are split on \n alone.
constexpr std::string_view kSpaces = " \t\r";
constexpr std::string_view kVampMark = "vamp";
constexpr std::string_view kNameMark = "name: ";

// ASCII stand-ins for the Latin-1 letters U+00C0..U+00FF, so "Refrão" is labelled "Refrao".
constexpr std::string_view kLatinFold =
    "AAAAAAACEEEEIIIIDNOOOOO_OUUUUYTsaaaaaaaceeeeiiiidnooooo_ouuuuyty";
// labelFor indexes the table with a UTF-8 second byte, 0x80 to 0xBF, less 0x80, so it needs all 64
// entries.
static_assert(kLatinFold.size() == 0x40);

bool isLabelCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kSpaces);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpaces) - first + 1);
}

// The words are views into text, which must outlive them.
std::vector<std::string_view> tokens(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(kSpaces, at)) != std::string_view::npos) {
        const std::size_t end = std::min(text.find_first_of(kSpaces, at), text.size());
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

std::optional<std::int64_t> wholeNumber(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end is checked too: "12a"
    // gives none, as do an empty text and a number too large for 64 bits. A minus sign is read, so
    // callers check the range.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string playedMetres() {
    std::string names;
    for (const Metre metre : kAllMetres) {
        if (!names.empty()) names += ", ";
        names += metreInfo(metre).name;
    }
    return names;
}

// The groups an accent pattern spells: an X opens each group, x continues it.
std::optional<BeatGroups> groupsOfPattern(std::string_view pattern) {
    // The leading X guarantees that groups.back() has a group to extend. "XxxXx" gives {3, 2}.
    if (pattern.empty() || pattern.front() != 'X') return std::nullopt;
    BeatGroups groups;
    for (const char beat : pattern) {
        if (beat == 'X')
            groups.push_back(1);
        else if (beat == 'x')
            ++groups.back();
        else
            return std::nullopt;
    }
    return groups;
}

// The inverse of groupsOfPattern: {2, 2, 3} gives "XxXxXxx". Each group must be at least 1, since
// 0 would become a huge length in the cast.
std::string patternOfGroups(const BeatGroups& groups) {
    std::string pattern;
    for (const int group : groups)
        pattern += "X" + std::string(static_cast<std::size_t>(group - 1), 'x');
    return pattern;
}

// One line's reading: a section, nothing (a blank or comment line), or why it does not read.
struct LineReading {
    std::optional<SongSection> section;
    std::string error;
};

class LineReader {
  public:
    // Keeps only views into the line, which must outlive the reader. The first # starts the
    // comment, even inside a word.
    explicit LineReader(std::string_view line) {
        const std::size_t hash = line.find('#');
        m_words = tokens(line.substr(0, hash));
        if (hash != std::string_view::npos) m_comment = trimmed(line.substr(hash + 1));
    }

    LineReading read() {
        if (m_words.empty()) return {};
        SongSection section;
        // The calls follow the order of the words, and each moves m_next past what it takes.
        // readPattern also needs the metre readMetre has set, to compare the pattern with its
        // beats.
        if (!readLabel(section) || !readBars(section) || !readMetre(section) ||
            !readTempo(section) || !readPattern(section) || !readVolume())
            return {std::nullopt, m_error};
        // A word that no reader took is an error, not skipped: "8 4/4 120 1 1" takes the first 1
        // as the volume and stops at the second.
        if (m_next < m_words.size())
            return {std::nullopt, "não esperado: " + quoted(m_words[m_next])};
        // Comes after readLabel so that a full name in the comment replaces the label's
        // approximation; the length limit then applies to whichever name won.
        readComment(section);
        section.name = sectionNameWithinLimit(section.name);
        return {section, {}};
    }

  private:
    bool fail(std::string reason) {
        m_error = std::move(reason);
        return false;
    }
    std::optional<std::string_view> peek() const {
        if (m_next >= m_words.size()) return std::nullopt;
        return m_words[m_next];
    }

    // "intro:" or "intro:2": a label stuck to the bars still reads.
    bool readLabel(SongSection& section) {
        const std::string_view first = m_words.front();
        const std::size_t colon = first.find(':');
        if (colon == std::string_view::npos) return true;
        const std::string_view label = first.substr(0, colon);
        if (label.empty() || !std::all_of(label.begin(), label.end(), isLabelCharacter))
            return fail("o rótulo " + quoted(first) +
                        " deve ter só letras, dígitos e _ antes dos dois pontos");
        section.name = std::string(label);
        std::replace(section.name.begin(), section.name.end(), '_', ' ');
        // For "intro:2" the word is cut to "2" and m_next stays, so readBars finds it there; for
        // "intro:" the whole word is used up.
        if (colon + 1 < first.size())
            m_words.front() = first.substr(colon + 1);
        else
            ++m_next;
        return true;
    }

    bool readBars(SongSection& section) {
        const std::optional<std::string_view> word = peek();
        if (!word) return fail("falta o número de compassos");
        const std::optional<std::int64_t> bars = wholeNumber(*word);
        // The message spells the limits out, so it has to change together with kMinBars and
        // kMaxBars.
        if (!bars || *bars < SongSection::kMinBars || *bars > SongSection::kMaxBars)
            return fail("os compassos devem ser um número inteiro de 1 a 999, não " +
                        quoted(*word));
        section.bars = *bars;
        ++m_next;
        return true;
    }

    bool readMetre(SongSection& section) {
        // The metre may be left out: a word without a slash is left for readTempo, and the section
        // keeps its initial metre.
        const std::optional<std::string_view> word = peek();
        // "120-140/2" is a tempo changing by steps, not a metre.
        if (!word || word->find('/') == std::string_view::npos ||
            word->find('-') != std::string_view::npos)
            return true;
        const std::size_t slash = word->find('/');
        const std::optional<std::int64_t> beats = wholeNumber(word->substr(0, slash));
        const std::optional<std::int64_t> unit = wholeNumber(word->substr(slash + 1));
        if (!beats || !unit || *beats < 1 || *unit < 1)
            return fail("a fórmula " + quoted(*word) + " deve ser tempos/figura, como 7/8");
        // Rebuilt from the numbers, so "07/8" is looked up as "7/8".
        const std::string name = std::to_string(*beats) + "/" + std::to_string(*unit);
        const std::optional<Metre> metre = metreNamed(name);
        if (!metre)
            return fail("a fórmula " + name + " não é uma das que o Velmora toca (" +
                        playedMetres() + ")");
        section.metre = *metre;
        ++m_next;
        return true;
    }

    bool readTempo(SongSection& section) {
        const std::optional<std::string_view> word = peek();
        if (!word) return fail("falta o andamento");
        // The tempo forms not accepted are caught before any number is parsed, so the message
        // names the form instead of calling it a bad number.
        if (word->find(',') != std::string_view::npos)
            return fail("um andamento para cada tempo (" + std::string(*word) + ") não é aceito");
        if (word->find('/') != std::string_view::npos)
            return fail("um andamento que muda por degraus (" + std::string(*word) +
                        ") não é aceito: andamento-andamento2 muda aos poucos");
        const std::size_t dash = word->find('-');
        const auto tempo = [&](std::string_view text) -> std::optional<std::int64_t> {
            const std::optional<std::int64_t> bpm = wholeNumber(text);
            if (!bpm || *bpm < SongSection::kMinBpm || *bpm > SongSection::kMaxBpm) {
                fail("o andamento deve ser um número inteiro de 40 a 240, não " + quoted(text));
                return std::nullopt;
            }
            return bpm;
        };
        // "120" has no dash, so the whole word is the tempo; "120-140" gives bpm 120 and bpmEnd
        // 140, and "120-" fails on its empty second half.
        const std::optional<std::int64_t> from = tempo(word->substr(0, dash));
        if (!from) return false;
        section.bpm = *from;
        if (dash != std::string_view::npos) {
            section.bpmEnd = tempo(word->substr(dash + 1));
            if (!section.bpmEnd) return false;
        }
        ++m_next;
        return true;
    }

    bool readPattern(SongSection& section) {
        const std::optional<std::string_view> word = peek();
        if (!word || word->find_first_not_of("Xx.") != std::string_view::npos) return true;
        const int beats = metreInfo(section.metre).beats;
        if (word->size() != static_cast<std::size_t>(beats))
            return fail("o padrão " + quoted(*word) + " tem " + std::to_string(word->size()) +
                        " tempos, o compasso " + std::to_string(beats));
        // A pattern with silent beats says nothing about groups: the metre's own stay.
        if (const std::optional<BeatGroups> groups = groupsOfPattern(*word);
            groups && groupsFit(*groups, section.metre) &&
            *groups != metreInfo(section.metre).defaultGroups)
            section.beatGroups = *groups;
        // The word is used up even when its groups are not kept. Groups equal to the metre's own
        // stay unset, as in a song that never chose any.
        ++m_next;
        return true;
    }

    bool readVolume() {
        const std::optional<std::string_view> word = peek();
        if (!word) return true;
        // The number is checked and then let go: nothing of it reaches the section.
        double volume = 0;
        const auto [end, error] =
            std::from_chars(word->data(), word->data() + word->size(), volume);
        if (error != std::errc() || end != word->data() + word->size() || volume < 0)
            return fail("o volume deve ser um número a partir de 0, não " + quoted(*word));
        ++m_next;
        return true;
    }

    void readComment(SongSection& section) const {
        std::string_view rest = m_comment;
        if (rest.starts_with(kVampMark)) {
            const std::string_view after = rest.substr(kVampMark.size());
            // The mark counts only alone or before a comma and a space, so "vampire" sets nothing.
            // "vamp, name: Solo" sets vamp and goes on with "name: Solo".
            if (after.empty() || after.starts_with(", ")) {
                section.vamp = true;
                rest = after.empty() ? after : trimmed(after.substr(2));
            }
        }
        if (rest.starts_with(kNameMark)) section.name = std::string(rest.substr(kNameMark.size()));
    }

    std::vector<std::string_view> m_words;
    std::size_t m_next = 0;
    std::string_view m_comment;
    std::string m_error;
};

// What a label can spell exactly: letters, digits and spaces (written as _).
bool labelSpells(const std::string& name) {
    // An underscore is refused although a label may hold one, because readLabel would give it back
    // as a space.
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return c == ' ' || (c != '_' && isLabelCharacter(c)); });
}

// A label close to the name: Latin letters without their accents, anything else as _.
std::string labelFor(const std::string& name, std::size_t index) {
    std::string label;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (isLabelCharacter(name[i])) {
            label += name[i];
        } else if (byte == 0xC3 && i + 1 < name.size()) {
            // The "ã" of "Refrão" is 0xC3 0xA3, so entry 0x23 gives "a" and the second byte is
            // skipped.
            const auto next = static_cast<unsigned char>(name[i + 1]);
            if (next >= 0x80 && next <= 0xBF) label += kLatinFold[next - 0x80U];
            ++i;
        } else if (byte < 0x80 || (byte & 0xC0U) == 0xC0U) {
            label += '_';  // one per character, not per byte
        }
    }
    // Underscores alone would read back as blanks, so the section's place names it: a third
    // section called "!!" gets "s3".
    if (std::all_of(label.begin(), label.end(), [](char c) { return c == '_'; }))
        return "s" + std::to_string(index + 1);
    return label;
}

}  // namespace

KlickTempoMap::Reading KlickTempoMap::read(std::string_view text) {
    Reading reading;
    int lineNumber = 0;
    std::size_t at = 0;
    // Text that ends in a newline gives one more, empty line, which reads as nothing.
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        ++lineNumber;
        LineReading line = LineReader(text.substr(at, end - at)).read();
        if (!line.error.empty()) return Reading{{}, Error{lineNumber, line.error}};
        if (line.section) {
            // Tested before adding, so a map of exactly kMaxPerSong sections still reads.
            if (reading.sections.size() == SongSection::kMaxPerSong)
                return Reading{{}, Error{lineNumber, "um mapa tem no máximo 64 seções"}};
            reading.sections.push_back(std::move(*line.section));
        }
        at = end + 1;
    }
    return reading;
}

// A vamp of 8 bars named "Refrão 2", in 7/8 at 120 with groups {2, 2, 3}, becomes "Refrao_2: 8 7/8
// 120 XxXxXxx  # vamp, name: Refrão 2". Values are written as they stand, without the range checks
// that read makes.
std::string KlickTempoMap::write(const std::vector<SongSection>& sections) {
    std::string text;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const SongSection& section = sections[i];
        // A line break would end the line inside the comment.
        std::string name = section.name;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
        const bool spelled = labelSpells(name);
        // An empty name counts as spelled, so an unnamed section gets neither a label nor a name
        // in the comment.
        if (!name.empty()) {
            std::string label = spelled ? name : labelFor(name, i);
            std::replace(label.begin(), label.end(), ' ', '_');
            text += label + ": ";
        }
        text += std::to_string(section.bars) + " " + std::string(metreInfo(section.metre).name) +
                " " + std::to_string(section.bpm);
        if (section.bpmEnd) text += "-" + std::to_string(*section.bpmEnd);
        // Written whenever the bar has groups, so the other program accents them too.
        if (const BeatGroups groups = section.effectiveBeatGroups(); groups.size() > 1)
            text += " " + patternOfGroups(groups);
        std::string comment;
        if (section.vamp) comment = std::string(kVampMark);
        if (!spelled) comment += (comment.empty() ? "" : ", ") + std::string(kNameMark) + name;
        // The label never holds a #, so this is the first one on the line, and a # within the name
        // stays part of the comment.
        if (!comment.empty()) text += "  # " + comment;
        text += "\n";
    }
    return text;
}

}  // namespace velmora
