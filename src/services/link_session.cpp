/*
 * Wraps an Ableton Link session behind Qt signals or, when VELMORA_HAS_LINK is not defined,
 * answers as a session that is never enabled. Turning it on creates the Instance and turning it
 * off destroys it, so a non-null m_instance is the whole enabled state, and queries without one
 * give zero or false. Tempo, beat and transport calls each capture a session state for that one
 * call, while changes reported by Link come back as queued signals.
 */
#include "services/link_session.h"

#ifdef VELMORA_HAS_LINK
#include <ableton/Link.hpp>
#endif

#include <QMetaObject>

namespace velmora {

#ifdef VELMORA_HAS_LINK

struct LinkSession::Instance {
    explicit Instance(double bpm) : link(bpm) {}
    ableton::Link link;
};

namespace {
std::chrono::microseconds micros(std::int64_t at) {
    return std::chrono::microseconds(at);
}
}  // namespace

LinkSession::LinkSession(QObject* parent) : QObject(parent) {}

LinkSession::~LinkSession() {
    // Link's threads stop with it; a report still queued for this object is dropped with it.
    m_instance.reset();
}

bool LinkSession::available() {
    return true;
}

void LinkSession::setEnabled(bool on, double bpm) {
    // Enabling twice returns here, so the running session stays and the new bpm is not applied;
    // setTempo() changes it.
    if (on == enabled()) return;
    if (!on) {
        m_instance.reset();
        // The peers callback went with the instance, so the drop to zero is reported here.
        emit peersChanged(0);
        return;
    }
    m_instance = std::make_unique<Instance>(bpm);
    ableton::Link& link = m_instance->link;
    // Link's own threads call these. Each report is queued to the UI thread by the signal's
    // name, so Qt copies the value into its own event and no object of ours is shared with
    // Link's threads; `this` outlives them, as they stop with the instance.
    link.setNumPeersCallback([this](std::size_t peers) {
        QMetaObject::invokeMethod(this, "peersChanged", Qt::QueuedConnection,
                                  Q_ARG(int, static_cast<int>(peers)));
    });
    link.setTempoCallback([this](double tempo) {
        QMetaObject::invokeMethod(this, "tempoChanged", Qt::QueuedConnection, Q_ARG(double, tempo));
    });
    link.setStartStopCallback([this](bool playing) {
        QMetaObject::invokeMethod(this, "playingChanged", Qt::QueuedConnection,
                                  Q_ARG(bool, playing));
    });
    // The callbacks and the stored start/stop choice are in place before Link is enabled and can
    // meet peers.
    link.enableStartStopSync(m_startStopSync);
    link.enable(true);
}

bool LinkSession::enabled() const {
    return m_instance != nullptr;
}

int LinkSession::peers() const {
    return m_instance ? static_cast<int>(m_instance->link.numPeers()) : 0;
}

// Microseconds on Link's own clock, which the `at` arguments of the other methods must be taken
// from.
std::int64_t LinkSession::now() const {
    if (!m_instance) return 0;
    return m_instance->link.clock().micros().count();
}

double LinkSession::tempo() const {
    return m_instance ? m_instance->link.captureAppSessionState().tempo() : 0.0;
}

void LinkSession::setTempo(double bpm, std::int64_t at) {
    if (!m_instance) return;
    // The captured state is a copy: the edit reaches the session only through the commit below.
    auto state = m_instance->link.captureAppSessionState();
    state.setTempo(bpm, micros(at));
    m_instance->link.commitAppSessionState(state);
}

double LinkSession::beatAt(std::int64_t at, double quantum) const {
    if (!m_instance) return 0.0;
    return m_instance->link.captureAppSessionState().beatAtTime(micros(at), quantum);
}

// The position within the quantum: with a quantum of 4, beat 5.5 has phase 1.5.
double LinkSession::phaseAt(std::int64_t at, double quantum) const {
    if (!m_instance) return 0.0;
    return m_instance->link.captureAppSessionState().phaseAtTime(micros(at), quantum);
}

// The inverse of beatAt(), provided both are given the same quantum.
std::int64_t LinkSession::timeAtBeat(double beat, double quantum) const {
    if (!m_instance) return 0;
    return m_instance->link.captureAppSessionState().timeAtBeat(beat, quantum).count();
}

void LinkSession::setStartStopSync(bool on) {
    // Kept even while disabled, so that setEnabled() can hand the choice to the next instance.
    m_startStopSync = on;
    if (m_instance) m_instance->link.enableStartStopSync(on);
}

bool LinkSession::playing() const {
    return m_instance && m_instance->link.captureAppSessionState().isPlaying();
}

void LinkSession::setPlaying(bool playing, std::int64_t at) {
    if (!m_instance) return;
    auto state = m_instance->link.captureAppSessionState();
    state.setIsPlaying(playing, micros(at));
    m_instance->link.commitAppSessionState(state);
}

#else

// Empty but complete, so that the destructor can destroy m_instance.
struct LinkSession::Instance {};
LinkSession::LinkSession(QObject* parent) : QObject(parent) {}
LinkSession::~LinkSession() = default;
bool LinkSession::available() {
    return false;
}
void LinkSession::setEnabled(bool, double) {}
bool LinkSession::enabled() const {
    return false;
}
int LinkSession::peers() const {
    return 0;
}
std::int64_t LinkSession::now() const {
    return 0;
}
double LinkSession::tempo() const {
    return 0.0;
}
void LinkSession::setTempo(double, std::int64_t) {}
double LinkSession::beatAt(std::int64_t, double) const {
    return 0.0;
}
double LinkSession::phaseAt(std::int64_t, double) const {
    return 0.0;
}
std::int64_t LinkSession::timeAtBeat(double, double) const {
    return 0;
}
void LinkSession::setStartStopSync(bool on) {
    m_startStopSync = on;
}
bool LinkSession::playing() const {
    return false;
}
void LinkSession::setPlaying(bool, std::int64_t) {}

#endif

}  // namespace velmora
