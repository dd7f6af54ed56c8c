/*
 * Reads typed tempo digits by hand and saturates rather than overflows; it does not check the
 * tempo range.
 */
#include "widgets/metronome/metronome_tempo.h"

#include <algorithm>
#include <limits>

namespace velmora {

std::optional<std::int64_t> MetronomeTempo::parseTyped(const QString& text) {
    const QString trimmed = text.trimmed();
    qsizetype at = 0;
    bool negative = false;
    if (at < trimmed.size() && (trimmed[at] == u'+' || trimmed[at] == u'-')) {
        negative = trimmed[at] == u'-';
        ++at;
    }
    if (at == trimmed.size()) return std::nullopt;
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 10;
    std::int64_t value = 0;
    for (; at < trimmed.size(); ++at) {
        const char16_t c = trimmed[at].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        // Below kLimit, value * 10 + 9 still fits in 64 bits; from kLimit on, further digits just
        // give kLimit again.
        value = value >= kLimit ? kLimit : value * 10 + (c - u'0');
    }
    return negative ? -value : value;
}

}  // namespace velmora
