#include "widgets/setlist/map_length.h"

#include <cmath>

#include "audio/click_map_timeline.h"
#include "models/section_click_map.h"

namespace velmora {
namespace {
// Any rate gives the length; a high one keeps the rounding of each section start far below
// the shown second.
constexpr std::uint32_t kLayoutRate = 96000;
constexpr long long kSecondsPerMinute = 60;
constexpr long long kSecondsPerHour = 3600;
}  // namespace

double mapLengthSeconds(const std::vector<SongSection>& sections) {
    if (sections.empty()) return 0.0;
    std::vector<ClickMapSection> played = clickMapSections(sections);
    // A held vamp has no end; once through, it lasts as long as one pass.
    for (ClickMapSection& section : played) section.vamp = false;
    const ClickMapTimeline timeline(played, kLayoutRate, 0);
    return static_cast<double>(timeline.endFrame().value_or(0)) / kLayoutRate;
}

QString minutesAndSeconds(double seconds) {
    const long long whole = std::llround(std::max(0.0, seconds));
    const long long hours = whole / kSecondsPerHour;
    const long long minutes = whole % kSecondsPerHour / kSecondsPerMinute;
    const long long rest = whole % kSecondsPerMinute;
    const QString tail = QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
    if (hours > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(tail);
    return QStringLiteral("%1:%2").arg(minutes).arg(tail);
}

}  // namespace velmora
