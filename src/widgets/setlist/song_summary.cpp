/*
 * Turns song settings into the short texts of the setlist and finds the active song's position.
 * cardSummary joins the results of metreText, keyName and timbreLabel; the functions keep no
 * state, and unknown or absent values give a fallback rather than an error.
 */
#include "widgets/setlist/song_summary.h"

#include <string_view>

namespace velmora {
namespace {
constexpr std::string_view kNumberedPadPrefix = "Pad #";
const QString kCardNoKey = QStringLiteral("--");

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
}  // namespace

QString keyName(const std::vector<Note>& notes, const std::optional<std::string>& noteId,
                const QString& whenAbsent) {
    if (!noteId) return whenAbsent;
    for (const Note& note : notes) {
        if (note.id == *noteId) return QString::fromStdString(note.cifra);
    }
    return QString::fromStdString(*noteId);
}

// "Pad #12 Warm" gives "Warm", while "Pad #12" and "Pad # Warm" stay whole.
QString timbreLabel(const std::optional<std::string>& padFolder) {
    if (!padFolder) return {};
    const std::string_view folder = *padFolder;
    // Only "Pad #", at least one ASCII digit and exactly one blank count as numbering; anything
    // else is part of the name the user chose and stays whole.
    if (!folder.starts_with(kNumberedPadPrefix)) return QString::fromStdString(*padFolder);
    std::size_t end = kNumberedPadPrefix.size();
    while (end < folder.size() && isAsciiDigit(folder[end])) ++end;
    const bool hasDigits = end > kNumberedPadPrefix.size();
    if (!hasDigits || end >= folder.size() || folder[end] != ' ') {
        return QString::fromStdString(*padFolder);
    }
    // All that is skipped is ASCII, so the cut cannot split a UTF-8 character.
    return QString::fromUtf8(folder.substr(end + 1));
}

QString cardSummary(const AppConfig& config, const std::vector<Note>& notes) {
    // Metre and key go in through one arg call, so a percent sign in either is not taken for a
    // place marker. The result reads like "120 4/4 C Warm".
    QString summary = QStringLiteral("%1 %2 %3")
                          .arg(config.bpm)
                          .arg(metreText(config), keyName(notes, config.noteId, kCardNoKey));
    const QString timbre = timbreLabel(config.padFolder);
    if (!timbre.isEmpty()) summary += QLatin1Char(' ') + timbre;
    return summary;
}

// Where songs share an id, the first one wins.
int activeIndex(const std::vector<SetlistSong>& songs, const std::optional<std::string>& songId) {
    if (!songId) return -1;
    for (std::size_t i = 0; i < songs.size(); ++i) {
        if (songs[i].id == *songId) return static_cast<int>(i);
    }
    return -1;
}

QString metreText(const AppConfig& config) {
    const std::string_view name = metreInfo(config.effectiveMetre()).name;
    // The size is passed along because a string_view need not end in a null character.
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace velmora
