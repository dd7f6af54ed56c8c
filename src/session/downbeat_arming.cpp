#include "session/downbeat_arming.h"

#include <utility>

#include "audio/audio_engine.h"
#include "audio/mixer.h"
#include "services/metronome_service.h"

namespace velmora {
namespace {

// Frames the audio thread may render between a look at its position and the arrival of the
// commands sent right after: two of its largest chunks.
constexpr std::uint64_t kSafetyFrames = 2 * Mixer::kMaxBlockFrames;

}  // namespace

DownbeatArming::DownbeatArming(AudioEngine& engine, MetronomeService& metronome, QObject* parent)
    : QObject(parent), m_engine(engine), m_metronome(metronome) {
    m_timer.setInterval(kPollMs);
    connect(&m_timer, &QTimer::timeout, this, &DownbeatArming::poll);
}

std::optional<std::uint64_t> DownbeatArming::reachableBarLine() const {
    const auto lines = m_metronome.nextBarLines();
    if (!lines) return std::nullopt;
    const std::uint64_t earliest = m_engine.framesRendered() + kSafetyFrames;
    for (const std::uint64_t line : *lines)
        if (line >= earliest) return line;
    return std::nullopt;
}

bool DownbeatArming::arm(const SongRef& song) {
    if (!song || !reachableBarLine()) return false;
    m_song = song;
    m_timer.start();
    emit armedChanged();
    return true;
}

void DownbeatArming::cancel() {
    if (!m_song) return;
    m_song.reset();
    m_timer.stop();
    emit armedChanged();
}

// The bar line is looked up afresh each time: a tempo or metre change, a restart or a change
// already waiting for its own bar line moves the bars, and a stopped click has none.
void DownbeatArming::poll() {
    if (!m_song) return;
    const std::optional<std::uint64_t> line = reachableBarLine();
    if (!line) {
        cancel();
        return;
    }
    const auto lead = static_cast<std::uint64_t>(kLeadSeconds * m_engine.sampleRate());
    if (m_engine.framesRendered() + lead < *line) return;
    const SongRef song = std::exchange(m_song, nullptr);
    m_timer.stop();
    emit due(song, *line);
    emit armedChanged();
}

}  // namespace velmora
