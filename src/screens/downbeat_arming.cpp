#include "screens/downbeat_arming.h"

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
    const auto line = reachableBarLine();
    if (!song || !line) return false;
    m_song = song;
    m_barLine = line;
    m_timer.start();
    emit armedChanged();
    return true;
}

void DownbeatArming::cancel() {
    if (!m_song) return;
    m_song.reset();
    m_barLine.reset();
    m_timer.stop();
    emit armedChanged();
}

void DownbeatArming::poll() {
    if (!m_song || !m_barLine) return;
    const std::uint64_t rendered = m_engine.framesRendered();
    const auto lead = static_cast<std::uint64_t>(kLeadSeconds * m_engine.sampleRate());
    if (rendered + lead < *m_barLine) return;
    if (rendered + kSafetyFrames > *m_barLine) {
        // Too close to reach: the next bar line takes its place, or the click has stopped.
        m_barLine = reachableBarLine();
        if (!m_barLine) cancel();
        return;
    }
    const SongRef song = m_song;
    const std::uint64_t frame = *m_barLine;
    m_song.reset();
    m_barLine.reset();
    m_timer.stop();
    emit due(song, frame);
    emit armedChanged();
}

}  // namespace velmora
