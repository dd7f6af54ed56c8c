/*
 * Each command is passed to the click track, and then the single-shot timer is set for the moment
 * the track says its next click is due. When the timer fires, clicks the audio thread has rendered
 * are announced through `clickRendered`, those already heard go out as `mapBeat` and `tick`, and
 * the timer is set again. Signals about a run are emitted last in the commands that send them, so
 * a handler finds the track and timer already up to date.
 */
#include "services/click_generator.h"

#include <QDebug>
#include <string_view>

namespace velmora {
namespace {

// The view borrows the array's memory, so the array must outlive it unchanged. Passing the size
// keeps zero bytes inside a sound file from cutting it short.
std::string_view bytesOf(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// Copies the bytes, unlike `bytesOf`. An empty file stays as an empty entry, so positions still
// match: a second section's name remains at index 1 even when the first has none.
std::vector<std::string> soundsOf(const QList<QByteArray>& files) {
    std::vector<std::string> sounds;
    for (const QByteArray& file : files) sounds.emplace_back(file.constData(), file.size());
    return sounds;
}

}  // namespace

ClickGenerator::ClickGenerator(QObject* parent) : ClickGeneratorCommands(parent) {
    m_tickTimer.setSingleShot(true);
    m_tickTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_tickTimer, &QTimer::timeout, this, [this] {
        // The timer fires once per start, so without the `armTimer` that follows, ticks would
        // cease after this delivery.
        deliverHeardTicks();
        armTimer();
    });
}

ClickGenerator::~ClickGenerator() = default;

void ClickGenerator::logProblems(const ClickTrack::SoundProblems& problems) {
    if (!problems.main.empty())
        qWarning().noquote() << "[ClickGenerator] Main click sound unusable:"
                             << QString::fromStdString(problems.main);
    if (!problems.accent.empty())
        qWarning().noquote()
            << "[ClickGenerator] Accent click sound unusable, the main sound stands in:"
            << QString::fromStdString(problems.accent);
}

void ClickGenerator::initialize(const QByteArray& mainWav, const QByteArray& accentWav,
                                double tempo, double level, bool ticksOn, int beatsPerBar,
                                int sampleRate) {
    logProblems(m_track.initialize(bytesOf(mainWav), bytesOf(accentWav), tempo, level, ticksOn,
                                   beatsPerBar, sampleRate));
    armTimer();
}

void ClickGenerator::play() {
    m_track.play();
    armTimer();
    emit runStarted();
}

void ClickGenerator::playAt(std::uint64_t frame) {
    m_track.playAt(frame);
    armTimer();
    emit runStarted();
}

void ClickGenerator::stop() {
    m_track.stop();
    armTimer();
    emit runStopped();
}

void ClickGenerator::restart(std::uint64_t frame, const ClickTrack::RunChange& change) {
    m_track.restart(frame, change);
    armTimer();
    // Stopped comes before started, so that listeners close the old run before opening the new
    // one.
    emit runStopped();
    emit runStarted();
    // With `change.beat` 2 the first click is beat 3 of the bar, so listeners also get its frame;
    // with 0 the two signals above suffice.
    if (change.beat > 0) emit runChangesAt(frame, true);
}

void ClickGenerator::shiftAt(std::uint64_t expected, std::int64_t shift) {
    m_track.shiftAt(expected, shift);
    // A negative shift brings clicks forward: -480 frames at 48000 Hz is 10 ms sooner, which the
    // old timeout would miss.
    armTimer();
}

void ClickGenerator::setTempo(double tempo) {
    m_track.setTempo(tempo);
    armTimer();
}

void ClickGenerator::setLevel(double level) {
    m_track.setLevel(level);
    armTimer();
}

void ClickGenerator::changeAt(std::uint64_t frame, const ClickTrack::RunChange& change) {
    m_track.changeAt(frame, change);
    armTimer();
    // Sent when the command is issued, not when `frame` is reached.
    emit runChangesAt(frame, change.keepsRunning);
}

void ClickGenerator::setCountIn(const QList<QByteArray>& words) {
    m_track.setCountIn(soundsOf(words));
    armTimer();
}

void ClickGenerator::playMap(const std::vector<ClickMapSection>& sections, std::uint64_t frame) {
    m_track.playMap(sections, frame);
    armTimer();
    emit runStarted();
}

void ClickGenerator::changeToMapAt(std::uint64_t frame,
                                   const std::vector<ClickMapSection>& sections, double level,
                                   double pan, int outputPair) {
    m_track.changeToMapAt(frame, sections, level, pan, outputPair);
    armTimer();
    emit runChangesAt(frame, true);
}

void ClickGenerator::nextSection() {
    m_track.nextSection();
    armTimer();
}

void ClickGenerator::restartSection() {
    m_track.restartSection();
    armTimer();
}

void ClickGenerator::setGuide(const QList<QByteArray>& sectionNames,
                              const QList<QByteArray>& counts) {
    m_track.setGuide(soundsOf(sectionNames), soundsOf(counts));
    armTimer();
}

void ClickGenerator::setRoute(double pan, int outputPair) {
    m_track.setRoute(pan, outputPair);
    armTimer();
}

void ClickGenerator::setPattern(const ClickPattern& pattern) {
    m_track.setPattern(pattern);
    armTimer();
}

void ClickGenerator::setBeatsPerBar(int beatsPerBar) {
    m_track.setBeatsPerBar(beatsPerBar);
    armTimer();
}

void ClickGenerator::setSounds(const QByteArray& mainWav, const QByteArray& accentWav) {
    logProblems(m_track.setSounds(bytesOf(mainWav), bytesOf(accentWav)));
    armTimer();
}

void ClickGenerator::destroy() {
    m_track.destroy();
    armTimer();
    emit runStopped();
}

void ClickGenerator::collectRendered() {
    takeInRendered();
    // What was taken in may have a click to be heard sooner than the timer was set for.
    armTimer();
}

void ClickGenerator::takeInRendered() {
    m_track.poll();
    for (const ClickTrack::RenderedClick& click : m_track.takeRendered())
        emit clickRendered(click.tick, click.frame, click.nextBeatFrame, click.eighthNotes);
}

void ClickGenerator::deliverHeardTicks() {
    // Comes first so that a click newly taken in is announced by `clickRendered` before its
    // `tick`.
    takeInRendered();
    // A handler may stop or restart the click; the track then drops the rest of the old run.
    while (const std::optional<ClickTrack::HeardClick> heard = m_track.takeHeard()) {
        if (heard->mapBeat) {
            // Refers into the local `heard`, so it stays valid even if a handler changes the
            // track.
            const ClickTrack::MapBeat& at = *heard->mapBeat;
            emit mapBeat(at.section, at.bar, at.bars, at.beat, at.beatsPerBar);
        }
        if (heard->tick) emit tick(*heard->tick);
        if (heard->mapEnded) {
            emit mapEnded();
            emit runStopped();
        }
    }
}

// Starting a running timer replaces its timeout: with 300 ms left and a click now due in 120, it
// fires once, after 120. With nothing due it stops, and stays idle until a later call here.
void ClickGenerator::armTimer() {
    if (const std::optional<int> interval = m_track.msUntilDue())
        m_tickTimer.start(*interval);
    else
        m_tickTimer.stop();
}

}  // namespace velmora
