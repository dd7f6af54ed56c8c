/*
 * Formats readings of a caller-supplied clock as a song identifier; the system clock takes both
 * from wall time, so identifiers follow any adjustment of it.
 */
#include "session/song_id.h"

#include <QDateTime>
#include <chrono>

namespace velmora {
namespace {

constexpr int kBase = 36;
constexpr std::int64_t kMicrosecondDigits = 10000;

std::string toBase36(std::int64_t value) {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    if (value <= 0) return "0";
    std::string text;
    while (value > 0) {
        // Remainders come lowest digit first, so each goes in at the front: 71 gives z, then 1,
        // hence "1z".
        text.insert(text.begin(), kDigits[value % kBase]);
        value /= kBase;
    }
    return text;
}

}  // namespace

SongClock SongClock::system() {
    return SongClock{
        [] { return QDateTime::currentMSecsSinceEpoch(); },
        [] {
            using namespace std::chrono;
            return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
        }};
}

std::string makeSongId(const SongClock& clock) {
    const std::int64_t millis = clock.millisecondsSinceEpoch();
    const std::int64_t micros = clock.microsecondsSinceEpoch() % kMicrosecondDigits;
    // For times before 1970 the remainder can be negative: -1 becomes 9999.
    std::string suffix = std::to_string(micros < 0 ? micros + kMicrosecondDigits : micros);
    // The value is within 0..9999, so this unsigned count cannot wrap; 42 becomes 0042.
    suffix.insert(suffix.begin(), 4 - suffix.size(), '0');
    return toBase36(millis) + suffix;
}

}  // namespace velmora
