#include "stage/stage_link.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_engine.h"
#include "audio/heard_timeline.h"
#include "models/metre.h"
#include "models/parameter_table.h"
#include "platform/debug_log.h"
#include "platform/preferences_store.h"
#include "services/audio_controller.h"
#include "services/click_generator_commands.h"
#include "services/metronome_service.h"
#include "session/stage_services.h"
#include "session/stage_session.h"

namespace velmora {
namespace {
constexpr double kMicrosPerMinute = 60e6;
// Past the frames the output holds already, and a little more for the command to arrive.
constexpr std::int64_t kStartMarginUs = 30000;
constexpr std::uint64_t kRenderMarginFrames = 1024;
// A bar line this far off is not drift but a grid the click has left (a peer's jump): the
// click is moved onto the grid's next beat instead of being shifted.
constexpr std::int64_t kShiftLimitUs = 20000;
// Link's clock against the steady clock is measured over at least this long before its rate
// counts, and the click's tempo is sent again only when the rates move it this much.
constexpr std::int64_t kRateSpanUs = 2'000'000;
constexpr double kTempoResend = 1e-6;
}  // namespace

StageLink::StageLink(StageSession& session, StageServices& services, QObject* parent)
    : QObject(parent),
      m_session(session),
      m_metronome(services.metronome()),
      m_engine(services.audio().engine()),
      m_store(services.preferences()),
      m_heard(services.audio().engine().heardTimeline()) {
    m_alignTimer.setTimerType(Qt::PreciseTimer);
    m_alignTimer.setInterval(kAlignMs);
    connect(&m_alignTimer, &QTimer::timeout, this, &StageLink::align);
    m_pushTimer.setSingleShot(true);
    m_pushTimer.setInterval(0);
    connect(&m_pushTimer, &QTimer::timeout, this, &StageLink::pushTempo);
    connect(&session, &StageSession::tempoChanged, this, [this](double, TempoSource source) {
        // A peer's tempo is the session's already.
        if (source != TempoSource::linkPeer) localTempoMaybeChanged();
    });
    connect(&session, &StageSession::metronomeChanged, this, &StageLink::localRunningMaybeChanged);
    connect(&session, &StageSession::songRecalled, this, &StageLink::songRecalled);
    connect(&m_link, &LinkSession::peersChanged, this, [this](int peers) {
        if (peers != m_peers) logDebug(QStringLiteral("[Link] Peers: %1").arg(peers));
        m_peers = peers;
        emit changed();
    });
    connect(&m_link, &LinkSession::tempoChanged, this, &StageLink::peerTempo);
    connect(&m_link, &LinkSession::playingChanged, this, &StageLink::peerPlaying);
    m_startStop = m_store.boolean(QString::fromLatin1(kStartStopKey)).value_or(false);
    m_link.setStartStopSync(m_startStop);
    session.setClickPlacement(this);
    if (ClickGeneratorCommands* generator = services.clickGenerator())
        connect(generator, &ClickGeneratorCommands::clickRendered, this,
                [this](int, quint64 frame, quint64 nextBeatFrame, bool eighthNotes) {
                    mapBeatRendered(frame, nextBeatFrame, eighthNotes);
                });
}

void StageLink::mapBeatRendered(quint64 frame, quint64 nextBeatFrame, bool eighthNotes) {
    if (!m_link.enabled() || nextBeatFrame <= frame) return;
    const std::uint32_t rate = m_engine.sampleRate();
    const std::optional<std::int64_t> at = linkMicrosAt(frame);
    if (rate == 0 || !at) return;
    const double bpm = static_cast<double>(rate) * 60.0 /
                       (static_cast<double>(nextBeatFrame - frame) * clicksPerQuarter(eighthNotes));
    // The session's grid keeps this beat where it is heard and moves on at its tempo.
    m_link.setTempo(params::tempo.clamp(bpm), *at);
}

void StageLink::start() {
    if (m_store.boolean(QString::fromLatin1(kEnabledKey)).value_or(false)) setEnabled(true);
}

StageLink::~StageLink() {
    m_session.setClickPlacement(nullptr);
    // The click goes on alone at the tempo it shows.
    if (m_link.enabled()) m_metronome.setExactTempo(0.0);
}

void StageLink::setEnabled(bool on) {
    if (on && !available()) return;
    if (on != m_link.enabled()) {
        m_tempo = m_session.config().bpm;
        m_link.setEnabled(on, static_cast<double>(m_tempo));
        m_realignments = 0;
        m_running = m_metronome.running();
        m_rateStart.reset();
        m_linkRate = 0.0;
        if (on) {
            m_alignTimer.start();
            if (m_startStop) m_link.setPlaying(m_running, m_link.now());
            logDebug(QStringLiteral("[Link] On at %1 BPM").arg(m_tempo));
        } else {
            m_alignTimer.stop();
            m_peers = 0;
            m_metronome.setExactTempo(0.0);
            logDebug(QStringLiteral("[Link] Off"));
        }
    }
    QString error;
    if (!m_store.setBoolean(QString::fromLatin1(kEnabledKey), on, &error))
        logDebug(QStringLiteral("[Link] Choice not saved: ") + error);
    emit changed();
}

void StageLink::setStartStopSync(bool on) {
    const bool switchedOn = on && !m_startStop;
    m_startStop = on;
    m_link.setStartStopSync(on);
    // The session learns where the click stands now, so the peer's next STOP or START is a
    // change that reaches it.
    if (switchedOn && m_link.enabled()) {
        m_running = m_metronome.running();
        m_link.setPlaying(m_running, m_link.now());
    }
    QString error;
    if (!m_store.setBoolean(QString::fromLatin1(kStartStopKey), on, &error))
        logDebug(QStringLiteral("[Link] Choice not saved: ") + error);
    emit changed();
}

// A bar of the click in the shown tempo's beats: in a /8 metre the clicks are eighth notes.
double StageLink::quantum() const {
    const MetronomeService::Settings& click = m_metronome.settings();
    const double beats = std::max(1, click.beatsPerMeasure);
    return beats / m_metronome.clicksPerQuarter();
}

// A /8 metre clicks on every half of the shown tempo's beats.
double StageLink::clickUnit() const {
    return 1.0 / m_metronome.clicksPerQuarter();
}

std::optional<MetronomeService::StartPoint> StageLink::startPoint(bool carriesOn) {
    if (!m_link.enabled()) return std::nullopt;
    // A tempo given here a moment ago is the session's before the click is placed on its grid.
    pushPendingTempo();
    followRates();
    // START waits for the bar line; a click that was running carries on from the next beat.
    const std::optional<MetronomeService::StartPoint> next =
        nextOnGrid(carriesOn ? clickUnit() : quantum());
    if (next) m_movedTo = next->frame;
    return next;
}

// The first click that can still be heard on the session's grid of `unit` beats: its frame and
// the beat of the bar it is.
std::optional<MetronomeService::StartPoint> StageLink::nextOnGrid(double unit) {
    const std::optional<std::int64_t> earliest = earliestHeard();
    if (!earliest) return std::nullopt;
    const double q = quantum();
    const double next = std::ceil(m_link.beatAt(*earliest, q) / unit) * unit;
    const std::optional<std::uint64_t> frame = frameAtLink(m_link.timeAtBeat(next, q));
    if (!frame) return std::nullopt;
    double inBar = std::fmod(next, q);
    if (inBar < 0) inBar += q;
    const int beatInBar = static_cast<int>(std::llround(inBar / clickUnit()));
    return MetronomeService::StartPoint{*frame, beatInBar % beatsPerBar()};
}

int StageLink::beatsPerBar() const {
    return std::max(1, m_metronome.settings().beatsPerMeasure);
}

void StageLink::align() {
    if (!m_link.enabled() || !m_metronome.running()) return;
    // A new tempo moves the bar lines a little: they are read again once it has arrived.
    if (followRates()) return;
    // A song handed on to its bar line owns that bar line.
    if (m_session.armedIndex() || m_session.handedOnBarLine()) return;
    // Until the click has been moved, its bar lines are those of the grid it leaves.
    if (m_engine.framesRendered() <= m_movedTo) return;
    const std::optional<std::array<std::uint64_t, 2>> bars = m_metronome.nextBarLines();
    if (!bars) return;
    const double q = quantum();
    const double tempo = m_link.tempo();
    const std::uint32_t rate = m_engine.sampleRate();
    if (tempo <= 0.0 || rate == 0) return;
    // The next bar line only: the shift is made against it, and one about to be rendered waits
    // for the next reading.
    const std::uint64_t barLine = (*bars)[0];
    if (barLine <= m_engine.framesRendered() + kRenderMarginFrames) return;
    const std::optional<std::int64_t> heard = linkMicrosAt(barLine);
    if (!heard) return;
    const double phase = m_link.phaseAt(*heard, q);
    // Beats after the nearest shared bar line (before it when negative).
    const double late = phase > q / 2.0 ? phase - q : phase;
    const auto lateUs = static_cast<std::int64_t>(std::llround(late * kMicrosPerMinute / tempo));
    if (std::abs(lateUs) <= kToleranceUs) return;
    if (std::abs(lateUs) > kShiftLimitUs) {
        placeNextClick();
        ++m_realignments;
        return;
    }
    // Every click to come moves by the same fraction of a millisecond: none is dropped, and the
    // same reading taken again finds its bar line moved and asks for nothing.
    const auto shift = static_cast<std::int64_t>(
        std::llround(-static_cast<double>(lateUs) * rate / 1e6 / (1.0 + m_heard.drift())));
    if (shift == 0) return;
    m_metronome.shiftClicks(barLine, shift);
    ++m_realignments;
}

// The click's tempo in frames: the session's, as long as a beat lasts on Link's clock in this
// sound card's frames.
bool StageLink::followRates() {
    const std::int64_t linkNow = m_link.now();
    const HeardTimeline::Nanos steadyNow = HeardTimeline::steadyNow();
    if (!m_rateStart) {
        m_rateStart = std::pair{linkNow, steadyNow};
    } else if (linkNow - m_rateStart->first >= kRateSpanUs) {
        const double steadyUs = static_cast<double>(steadyNow - m_rateStart->second) / 1000.0;
        if (steadyUs > 0)
            m_linkRate = static_cast<double>(linkNow - m_rateStart->first) / steadyUs - 1.0;
    }
    const double tempo = m_link.tempo();
    if (tempo <= 0.0 || !m_metronome.running() || m_session.armedIndex() ||
        m_session.handedOnBarLine())
        return false;
    const double clickTempo = tempo * (1.0 + m_linkRate) * (1.0 + m_heard.drift());
    if (std::abs(clickTempo - m_metronome.exactTempo()) <= kTempoResend * tempo) return false;
    m_metronome.setExactTempo(clickTempo);
    return true;
}

void StageLink::localTempoMaybeChanged() {
    const std::int64_t bpm = m_session.config().bpm;
    if (bpm == m_tempo) return;
    m_tempo = bpm;
    if (m_link.enabled()) m_pushTimer.start();
}

void StageLink::songRecalled(const SongRef&, std::optional<std::uint64_t> barLine) {
    // A song's tempo reaches the peers on the bar line it comes in on.
    if (barLine && m_pushTimer.isActive()) m_pushAt = barLine;
}

void StageLink::pushPendingTempo() {
    localTempoMaybeChanged();
    if (!m_pushTimer.isActive() || m_pushAt) return;
    m_pushTimer.stop();
    pushTempo();
}

void StageLink::pushTempo() {
    // From the first moment a click sent now can be heard: what the output holds already was
    // played at the tempo before, and stays on the grid it was placed on.
    std::int64_t at = earliestHeard().value_or(m_link.now());
    if (m_pushAt) {
        if (const std::optional<std::int64_t> heard = linkMicrosAt(*m_pushAt)) at = *heard;
        m_pushAt.reset();
    }
    m_link.setTempo(static_cast<double>(m_tempo), at);
}

void StageLink::peerTempo(double bpm) {
    if (!std::isfinite(bpm) || bpm <= 0.0) return;
    const double exact = params::tempo.clamp(bpm);
    const std::int64_t shown = std::llround(exact);
    // Not sent back: a peer's 97.4 would otherwise come back to it as 97.
    m_tempo = shown;
    if (shown != m_session.config().bpm) {
        m_session.setTempo(exact, TempoSource::linkPeer);
        logDebug(QStringLiteral("[Link] Tempo from the session: %1 BPM").arg(exact, 0, 'f', 2));
    }
    m_pushTimer.stop();
    followRates();
    placeNextClick();
}

// The running click's next click onto the session's grid at its new tempo, as the beat of the
// bar it is there: the tempo is followed from that click on, within a beat.
void StageLink::placeNextClick() {
    if (!m_metronome.running() || m_session.armedIndex() || m_session.handedOnBarLine()) return;
    const std::optional<MetronomeService::StartPoint> next = nextOnGrid(clickUnit());
    if (!next) return;
    m_metronome.moveOnto(next->frame, next->beat);
    m_movedTo = next->frame;
}

std::optional<std::int64_t> StageLink::earliestHeard() {
    // The frames the output holds already cannot change; past them, a little more for the
    // command to reach the audio thread.
    const std::optional<std::int64_t> rendered = linkMicrosAt(m_engine.framesRendered());
    if (!rendered) return std::nullopt;
    return std::max(*rendered, m_link.now()) + kStartMarginUs;
}

std::int64_t StageLink::linkLessSteadyUs() const {
    const HeardTimeline::Nanos before = HeardTimeline::steadyNow();
    const std::int64_t link = m_link.now();
    const HeardTimeline::Nanos after = HeardTimeline::steadyNow();
    return link - (before + after) / 2000;
}

std::optional<std::int64_t> StageLink::linkMicrosAt(std::uint64_t frame) {
    const std::optional<HeardTimeline::Nanos> ns = m_heard.steadyAt(frame);
    if (!ns) return std::nullopt;
    return *ns / 1000 + linkLessSteadyUs();
}

std::optional<std::uint64_t> StageLink::frameAtLink(std::int64_t micros) {
    return m_heard.frameAt((micros - linkLessSteadyUs()) * 1000);
}

void StageLink::peerPlaying(bool playing) {
    if (!m_startStop || !m_link.enabled()) return;
    m_running = playing;
    if (playing != m_session.metronomeRunning())
        m_session.perform(playing ? StageCommand{stage_command::StartClick{}}
                                  : StageCommand{stage_command::StopClick{}});
}

void StageLink::localRunningMaybeChanged() {
    const bool running = m_session.metronomeRunning();
    if (running == m_running) return;
    m_running = running;
    if (m_startStop && m_link.enabled() && m_link.playing() != running)
        m_link.setPlaying(running, m_link.now());
}

}  // namespace velmora
