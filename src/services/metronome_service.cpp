/*
 * Keeps the click's settings and its on/off state and turns them into commands for the click
 * generator. A setter stores its value first and sends it only when the generator is initialized;
 * initNativeMetronome later sends the whole state, and start repeats the metre, pattern, level,
 * tempo and route. In the other direction the generator's signals come back: a map beat is parked
 * by onMapBeat and consumed by the tick that follows, and onNativeTick then reports the beat to
 * the callbacks. m_running and m_mapPlaying decide which commands are sent and which signals still
 * count. loadSounds has to run before any of this can be heard.
 */
#include "services/metronome_service.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "models/metre.h"
#include "platform/debug_log.h"
#include "services/channel_routing.h"

namespace velmora {
namespace {

// Runs `commands` against the generator and returns the error they raised, or an empty text.
template <typename Commands>
QString issueGuarded(ClickGeneratorCommands* generator, Commands&& commands) {
    // The generator is held by a QPointer, which turns null if the object is deleted, so a missing
    // one is reported like a failed command.
    if (generator == nullptr) return QStringLiteral("click generator unavailable");
    try {
        commands(*generator);
        return {};
    } catch (const std::exception& error) {
        const QString text = QString::fromUtf8(error.what());
        // An empty text means success to the callers, so an exception without a message still
        // needs some words.
        return text.isEmpty() ? QStringLiteral("unknown error") : text;
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QByteArray readAsset(const QString& path) {
    QFile file(QStringLiteral(":/") + path);
    // A missing resource gives an empty array, not an error; callers treat empty as no sound.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// "um" to "doze": beat n says word n.
QList<QByteArray> countWords() {
    // A word whose file is missing still takes its place as an empty entry, so the later words
    // keep their beats.
    QList<QByteArray> words;
    for (const char* name : {"um", "dois", "tres", "quatro", "cinco", "seis", "sete", "oito",
                             "nove", "dez", "onze", "doze"})
        words << readAsset(QStringLiteral("assets/audio/count/%1.wav").arg(QLatin1String(name)));
    return words;
}

}  // namespace

MetronomeService::MetronomeService(ClickGeneratorCommands* generator, BeatCallback onBeat)
    : m_generator(generator), m_onBeat(std::move(onBeat)) {}

MetronomeService::~MetronomeService() {
    // The connected lambdas capture `this` and have no context object to end them, so a generator
    // that outlives the service would call into freed memory. No destroy command is sent here;
    // that is dispose's part.
    QObject::disconnect(m_tickSubscription);
    QObject::disconnect(m_mapBeatSubscription);
    QObject::disconnect(m_mapEndSubscription);
}

double MetronomeService::clickLevel() const {
    // Two gains multiplied: a click volume of 0.5 under a master of 0.8 gives 0.4.
    return Parameter::clampGain(m_settings.metVolume * m_settings.masterVolume);
}

MetronomeService::Settings MetronomeService::resolved(Settings settings) {
    const bool compound = settings.beatsPerMeasure == kCompoundBeatsPerMeasure;
    // 6/8 is two groups of three eighth notes.
    constexpr std::uint32_t kSecondGroupOf68 = 1U << 3U;
    // Each absent field is filled on its own, from the beat count alone. Six beats with
    // eighthNotes given as false stay quarter notes, yet an absent groupStarts still becomes 8,
    // bit 3, which opens a group on the fourth beat. Values that are present are kept.
    if (!settings.eighthNotes) settings.eighthNotes = compound;
    if (!settings.groupStarts) settings.groupStarts = compound ? kSecondGroupOf68 : 0U;
    return settings;
}

int MetronomeService::clicksPerQuarter() const {
    // resolved always fills eighthNotes, so the fallback is never used. The namespace is spelled
    // out because this member hides the free function of the same name.
    return velmora::clicksPerQuarter(resolved(m_settings).eighthNotes.value_or(false));
}

double MetronomeService::generatorTempo() const {
    // A shown tempo of 60 in 6/8 gives 60 * 2 = 120 clicks a minute.
    return exactTempo() * clicksPerQuarter();
}

ClickPattern MetronomeService::pattern() const {
    // With the accent off the group accents go too, while the division of the beat stays.
    return ClickPattern{m_settings.accent ? resolved(m_settings).groupStarts.value_or(0U) : 0U,
                        m_settings.clicksPerBeat, m_settings.subdivisionLevel};
}

void MetronomeService::sendPattern() {
    if (!m_nativeReady) return;
    issueGuarded(m_generator,
                 [this](ClickGeneratorCommands& generator) { generator.setPattern(pattern()); });
}

double MetronomeService::startPan() const {
    return routePan(m_heardChannel);
}

void MetronomeService::sendRoute(ClickGeneratorCommands& generator) const {
    // Uses the heard channel, not the chosen one, so placeChannel must have run after a change of
    // channel or device.
    generator.setRoute(startPan(), outputRoute(m_heardChannel).pair);
}

void MetronomeService::sendCountIn(ClickGeneratorCommands& generator) const {
    // An empty list is how the count is switched off.
    generator.setCountIn(m_countIn ? countWords() : QList<QByteArray>{});
}

void MetronomeService::setCountIn(bool on) {
    if (on == m_countIn) return;
    m_countIn = on;
    if (!m_nativeReady) return;
    issueGuarded(m_generator,
                 [this](ClickGeneratorCommands& generator) { sendCountIn(generator); });
}

void MetronomeService::placeChannel() {
    // The chosen channel stays untouched in the settings, so a later change of outputs can place
    // it afresh.
    m_heardChannel = placeOnDevice(m_settings.channel, m_outputCount, "Click");
}

QString MetronomeService::assetPath(const QString& name) {
    return QStringLiteral("assets/audio/") + name + QStringLiteral(".wav");
}

MetronomeService::SoundPaths MetronomeService::soundPaths() const {
    // With the accent on, "click" is paired with "click_accent" and every other sound, "beep"
    // included, with "deep". With it off, both paths name the same file.
    QString accented = m_settings.sound;
    if (m_settings.accent)
        accented = m_settings.sound == QStringLiteral("click") ? QStringLiteral("click_accent")
                                                               : QStringLiteral("deep");
    return SoundPaths{assetPath(m_settings.sound), assetPath(accented)};
}

void MetronomeService::sendSounds(ClickGeneratorCommands& generator) const {
    const SoundPaths paths = soundPaths();
    const QByteArray main = readAsset(paths.main);
    const QByteArray accent = readAsset(paths.accent);
    // With neither file found nothing is sent, and the generator is not handed two empty sounds.
    if (main.isEmpty() && accent.isEmpty()) return;
    generator.setSounds(main, accent);
}

void MetronomeService::loadSounds() {
    // Ticks are ignored from here on. m_mapPlaying may keep its value, since mapPlays asks for
    // m_running as well.
    m_running = false;
    initNativeMetronome();
    logDebug(QStringLiteral("[Metronome] Loaded (bpm=%1, ts=%2, sound=%3, vol=%4)")
                 .arg(m_settings.bpm)
                 .arg(m_settings.beatsPerMeasure)
                 .arg(m_settings.sound)
                 .arg(std::lround(Parameter::percentOf(clickLevel()))));
}

void MetronomeService::initNativeMetronome() {
    const QString error = issueGuarded(m_generator, [this](ClickGeneratorCommands& generator) {
        if (m_nativeReady) {
            generator.destroy();
            // Cleared before initialize, so if that throws the service counts as not ready and the
            // setters only store.
            m_nativeReady = false;
        }
        const SoundPaths paths = soundPaths();
        generator.initialize(readAsset(paths.main), readAsset(paths.accent), generatorTempo(),
                             clickLevel(), true, m_settings.beatsPerMeasure, kSampleRate);
        // From here the generator takes commands. What initialize has no argument for follows:
        // pattern, outputs, count-in and guide.
        m_nativeReady = true;
        generator.setPattern(pattern());
        sendRoute(generator);
        if (m_countIn) sendCountIn(generator);
        if (m_guide) sendGuide(generator);
        // A second initialization would otherwise add a second connection, and every tick would be
        // reported twice.
        QObject::disconnect(m_tickSubscription);
        m_tickSubscription = QObject::connect(&generator, &ClickGeneratorCommands::tick,
                                              [this](int tick) { onNativeTick(tick); });
        QObject::disconnect(m_mapBeatSubscription);
        m_mapBeatSubscription =
            QObject::connect(&generator, &ClickGeneratorCommands::mapBeat,
                             [this](int section, int bar, int bars, int beat, int beatsPerBar) {
                                 onMapBeat({section, bar, bars, beat, beatsPerBar});
                             });
        QObject::disconnect(m_mapEndSubscription);
        m_mapEndSubscription = QObject::connect(&generator, &ClickGeneratorCommands::mapEnded,
                                                [this] { onMapEnded(); });
    });
    if (!error.isEmpty()) logDebug(QStringLiteral("[Metronome] Error initializing: ") + error);
}

void MetronomeService::onNativeTick(int tick) {
    // Taken and cleared even when the service is stopped, so a map beat left from an old run
    // cannot attach itself to the first tick of the next.
    const std::optional<ClickTrack::MapBeat> mapBeat = std::exchange(m_pendingMapBeat, {});
    if (!m_running) return;
    // Callers keep the metre at 1 or more; a broken one must not divide by zero here.
    const int beats = std::max(1, m_settings.beatsPerMeasure);
    // The remainder of a negative number is negative in C++, so the bar length is added before the
    // second one. In 4/4, tick 5 gives beat 1 and tick -1 gives beat 3.
    int beat = ((tick % beats) + beats) % beats;
    if (mapBeat) {
        // In a map the bar lengths can differ from section to section, so the generator's own beat
        // replaces the one computed from the settings.
        beat = mapBeat->beat;
        const MapPosition position{mapBeat->section, mapBeat->bar, mapBeat->bars,
                                   mapBeat->beatsPerBar};
        m_heardPosition = position;
        // Called before the beat callback, so a listener knows the new bar when its first beat is
        // reported.
        if (beat == 0 && m_onPosition) m_onPosition(position);
    } else {
        m_heardPosition.reset();
    }
    m_currentBeat = beat;
    const bool isAccent = m_settings.accent && beat == 0;
    // Comes last: a callback that asks for currentBeat or heardPosition finds this beat's values.
    if (m_onBeat) m_onBeat(beat, isAccent);
}

void MetronomeService::start(std::optional<StartPoint> at) {
    if (m_running) return;
    // The state is set before any command and stays set if the generator raises an error, which is
    // only logged.
    m_running = true;
    m_currentBeat = 0;
    // Decided once for the run: a map set later does not turn a plain click into a map.
    m_mapPlaying = !m_settings.map.empty();
    m_heardPosition.reset();
    if (!m_nativeReady) return;
    const QString error = issueGuarded(m_generator, [this, at](ClickGeneratorCommands& generator) {
        // A stop drops a bar-line change still waiting, settings and all: send every one.
        generator.setBeatsPerBar(m_settings.beatsPerMeasure);
        generator.setPattern(pattern());
        generator.setLevel(clickLevel());
        generator.setTempo(generatorTempo());
        sendRoute(generator);
        // A map begins at its top: a start point inside a bar gives only its frame.
        if (m_mapPlaying) {
            // Frame 0 stands for starting at once.
            generator.playMap(generatorMap(), at ? at->frame : 0);
            return;
        }
        if (!at) {
            generator.play();
            return;
        }
        generator.playAt(at->frame);
        // A click carrying on inside a bar: its first click is that beat of the bar.
        if (at->beat > 0) generator.changeAt(at->frame, runChange(at->beat));
    });
    if (!error.isEmpty()) logDebug(QStringLiteral("[Metronome] Error starting: ") + error);
}

void MetronomeService::stop() {
    if (!m_running) return;
    // Cleared before the command goes out, so a tick that still arrives is ignored by
    // onNativeTick.
    m_running = false;
    m_currentBeat = 0;
    m_mapPlaying = false;
    m_heardPosition.reset();
    if (!m_nativeReady) return;
    const QString error =
        issueGuarded(m_generator, [](ClickGeneratorCommands& generator) { generator.stop(); });
    if (!error.isEmpty()) logDebug(QStringLiteral("[Metronome] Error stopping: ") + error);
}

// The setters below ignore generator errors without a log line: the next initialize or start
// sends every setting again.

void MetronomeService::setBpm(int bpm) {
    m_settings.bpm = static_cast<int>(params::tempo.clampWhole(bpm));
    // Must precede the send: generatorTempo prefers an exact tempo whenever one is set.
    m_exactTempo = 0.0;
    if (!m_nativeReady) return;
    issueGuarded(m_generator, [this](ClickGeneratorCommands& generator) {
        generator.setTempo(generatorTempo());
    });
}

void MetronomeService::setExactTempo(double quarterBpm) {
    // NaN, infinity, zero and negative values all become 0.0, which exactTempo reads as none set.
    // A valid value is held to the same range as the shown tempo but not rounded, and the shown
    // tempo is left alone.
    m_exactTempo =
        std::isfinite(quarterBpm) && quarterBpm > 0.0 ? params::tempo.clamp(quarterBpm) : 0.0;
    if (!m_nativeReady) return;
    issueGuarded(m_generator, [this](ClickGeneratorCommands& generator) {
        generator.setTempo(generatorTempo());
    });
}

void MetronomeService::changeTempo(int bpm, std::optional<StartPoint> at) {
    // Stores the tempo without sending it. Going through setBpm would send a setTempo first, and a
    // running click would get two commands.
    m_settings.bpm = static_cast<int>(params::tempo.clampWhole(bpm));
    m_exactTempo = 0.0;
    applyBpm(at);
}

void MetronomeService::applyBpm(std::optional<StartPoint> at) {
    if (!m_running) {
        if (m_nativeReady) {
            // With no click running there is nothing to restart, so the tempo alone is sent.
            issueGuarded(m_generator, [this](ClickGeneratorCommands& generator) {
                generator.setTempo(generatorTempo());
            });
        }
        return;
    }
    // A map's tempos are its own: the tempo waits for a plain click.
    if (m_mapPlaying) return;
    m_currentBeat = 0;
    if (!m_nativeReady) return;
    const QString error = issueGuarded(m_generator, [this, at](ClickGeneratorCommands& generator) {
        // The restart carries the tempo, metre, level, outputs and pattern together, so no click
        // can fall between two of them.
        generator.restart(at ? at->frame : 0, runChange(at ? at->beat : 0));
    });
    if (!error.isEmpty()) logDebug(QStringLiteral("[Metronome] Error restarting: ") + error);
}

void MetronomeService::setBeatsPerMeasure(int beats) {
    // Starts from fresh settings so that the fields are absent and get filled for this count: 6
    // gives eighth notes and groupStarts 8, 7 gives quarter notes and 0. The metre in force plays
    // no part.
    Settings metre;
    metre.beatsPerMeasure = beats;
    metre = resolved(metre);
    setMetre(beats, *metre.eighthNotes, *metre.groupStarts);
}

void MetronomeService::setMetre(int beats, bool eighthNotes, std::uint32_t groupStarts) {
    m_settings.beatsPerMeasure = beats;
    m_settings.eighthNotes = eighthNotes;
    m_settings.groupStarts = groupStarts;
    if (!m_nativeReady) return;
    issueGuarded(m_generator, [this, beats](ClickGeneratorCommands& generator) {
        generator.setBeatsPerBar(beats);
        generator.setPattern(pattern());
        // The metre decides the clicks per quarter note, so the tempo goes with it: at a shown
        // 120, changing from 4/4 to 6/8 raises the generator's tempo from 120 to 240.
        generator.setTempo(generatorTempo());
    });
}

void MetronomeService::setSubdivision(int clicksPerBeat, double level) {
    // Stored already clamped, so pattern can pass the values on as they are.
    m_settings.clicksPerBeat = std::clamp(clicksPerBeat, 1, ClickPattern::kMaxClicksPerBeat);
    m_settings.subdivisionLevel = Parameter::clampGain(level);
    sendPattern();
}

void MetronomeService::setAccent(bool accent) {
    // Leaving early on an unchanged value also avoids reading the sound files again.
    if (accent == m_settings.accent) return;
    m_settings.accent = accent;
    if (!m_nativeReady) return;
    issueGuarded(m_generator, [this](ClickGeneratorCommands& generator) {
        // The accent decides which file the first beat uses as well as the group accents, so both
        // the sounds and the pattern are sent.
        sendSounds(generator);
        generator.setPattern(pattern());
    });
}

void MetronomeService::setSound(const QString& name) {
    if (name == m_settings.sound) return;
    m_settings.sound = name;
    if (!m_nativeReady) return;
    issueGuarded(m_generator, [this](ClickGeneratorCommands& generator) { sendSounds(generator); });
}

void MetronomeService::setVolume(double metVolume, double masterVolume) {
    m_settings.metVolume = Parameter::clampGain(metVolume);
    m_settings.masterVolume = Parameter::clampGain(masterVolume);
    if (!m_nativeReady) return;
    // The generator knows one level only, so a change of either volume sends the product.
    issueGuarded(m_generator,
                 [this](ClickGeneratorCommands& generator) { generator.setLevel(clickLevel()); });
}

void MetronomeService::setChannel(OutputChannel channel) {
    m_settings.channel = channel;
    // Runs even when the channel is unchanged, because setOutputCount passes the same one again to
    // have it placed on the new device.
    placeChannel();
    if (!m_nativeReady) return;
    issueGuarded(m_generator, [this](ClickGeneratorCommands& generator) { sendRoute(generator); });
}

void MetronomeService::setOutputCount(int outputCount) {
    m_outputCount = outputCount;
    setChannel(m_settings.channel);
}

void MetronomeService::apply(const Settings& settings) {
    setBpm(settings.bpm);
    // setMetre takes definite values, so the absent fields are filled first. As a result the
    // stored settings afterwards hold the filled-in metre, not the absent fields.
    const Settings metre = resolved(settings);
    setMetre(metre.beatsPerMeasure, *metre.eighthNotes, *metre.groupStarts);
    setSubdivision(settings.clicksPerBeat, settings.subdivisionLevel);
    setAccent(settings.accent);
    setSound(settings.sound);
    setVolume(settings.metVolume, settings.masterVolume);
    setChannel(settings.channel);
    // The other setters do not touch the map, so it needs a step of its own. It takes effect from
    // the next start.
    setMap(settings.map, settings.sectionNames);
}

std::optional<std::array<std::uint64_t, 2>> MetronomeService::nextBarLines() const {
    // This call does not go through issueGuarded, so the missing generator has to be ruled out
    // here.
    if (!m_running || !m_nativeReady || !m_generator) return std::nullopt;
    return m_generator->nextBarLines();
}

void MetronomeService::changeOnDownbeat(std::uint64_t frame, const Settings& settings,
                                        bool keepsRunning, int beat) {
    // Compared before m_settings is overwritten below; afterwards both sides would be equal and
    // new sounds would not be sent.
    const bool soundsChange =
        settings.accent != m_settings.accent || settings.sound != m_settings.sound;
    const int shownBefore = m_settings.bpm;
    m_settings = resolved(settings);
    // The whole struct was copied past the setters, so their clamping is repeated from here on,
    // field by field.
    m_settings.bpm = static_cast<int>(params::tempo.clampWhole(settings.bpm));
    // A song's own tempo is whole; a shared session's exact one is taken up again from there.
    if (m_settings.bpm != shownBefore) m_exactTempo = 0.0;
    m_settings.beatsPerMeasure = std::max(1, settings.beatsPerMeasure);
    m_settings.metVolume = Parameter::clampGain(settings.metVolume);
    m_settings.masterVolume = Parameter::clampGain(settings.masterVolume);
    m_settings.clicksPerBeat =
        std::clamp(settings.clicksPerBeat, 1, ClickPattern::kMaxClicksPerBeat);
    m_settings.subdivisionLevel = Parameter::clampGain(settings.subdivisionLevel);
    placeChannel();
    // A run that is to end at the frame never goes into a map, even if the new settings hold one.
    const bool intoMap = keepsRunning && !m_settings.map.empty();
    // Changes at once, though the map begins only at `frame`: until then nextSection and
    // restartSection already count as map commands.
    if (m_running) m_mapPlaying = intoMap;
    if (!m_nativeReady) return;
    const QString error = issueGuarded(m_generator, [&](ClickGeneratorCommands& generator) {
        if (soundsChange) sendSounds(generator);
        if (intoMap) {
            // The new map's section names have to be in place before the generator takes the map.
            // `beat` is not used on this path, since a map begins at its top.
            if (m_guide) sendGuide(generator);
            generator.changeToMapAt(frame, generatorMap(), clickLevel(), startPan(),
                                    outputRoute(m_heardChannel).pair);
            return;
        }
        generator.changeAt(frame,
                           {generatorTempo(), m_settings.beatsPerMeasure, clickLevel(), startPan(),
                            outputRoute(m_heardChannel).pair, keepsRunning, pattern(), beat});
    });
    if (!error.isEmpty())
        logDebug(QStringLiteral("[Metronome] Error changing on the bar line: ") + error);
    if (!keepsRunning) {
        // The service counts as stopped right away, while the generator may click on until
        // `frame`; ticks from that stretch are not reported.
        m_running = false;
        m_mapPlaying = false;
    }
}

ClickTrack::RunChange MetronomeService::runChange(int beat) const {
    // The `true` stands where changeOnDownbeat passes keepsRunning: a change built here never ends
    // the run.
    return ClickTrack::RunChange{generatorTempo(),
                                 m_settings.beatsPerMeasure,
                                 clickLevel(),
                                 startPan(),
                                 outputRoute(m_heardChannel).pair,
                                 true,
                                 pattern(),
                                 beat};
}

void MetronomeService::moveOnto(std::uint64_t frame, int beat) {
    if (!m_running || !m_nativeReady) return;
    const QString error = issueGuarded(m_generator, [&](ClickGeneratorCommands& generator) {
        ClickTrack::RunChange change = runChange(beat);
        // Without it the change would take effect at `frame` but leave the old clicks due before
        // it. Only this copy is marked, so other users of runChange are unaffected.
        change.silentBefore = true;
        generator.changeAt(frame, change);
    });
    if (!error.isEmpty()) logDebug(QStringLiteral("[Metronome] Error moving the click: ") + error);
}

void MetronomeService::shiftClicks(std::uint64_t expected, std::int64_t shift) {
    if (!m_running || !m_nativeReady) return;
    // With expected 96000 and a shift of -120, a bar line due on frame 96000 comes on 95880
    // instead; the clicks around it move by the same amount.
    issueGuarded(m_generator,
                 [&](ClickGeneratorCommands& generator) { generator.shiftAt(expected, shift); });
}

void MetronomeService::dispose() {
    m_running = false;
    m_mapPlaying = false;
    // Disconnected before destroy, so nothing the generator emits while shutting down reaches the
    // service. A later loadSounds connects again.
    QObject::disconnect(m_tickSubscription);
    m_tickSubscription = {};
    QObject::disconnect(m_mapBeatSubscription);
    QObject::disconnect(m_mapEndSubscription);
    if (!m_nativeReady) return;
    issueGuarded(m_generator, [](ClickGeneratorCommands& generator) { generator.destroy(); });
    // The service is idle afterwards whatever the generator made of the command.
    m_nativeReady = false;
}

// ---- click map -----------------------------------------------------------------------------

void MetronomeService::setMap(std::vector<ClickMapSection> sections,
                              std::vector<QString> sectionNames) {
    // Stored even while a map plays. That run carries on with the copy the generator was given
    // when it began.
    m_settings.map = std::move(sections);
    m_settings.sectionNames = std::move(sectionNames);
    // The words of a map playing stay with it; the next one brings its own.
    if (!m_nativeReady || !m_guide || mapPlays()) return;
    issueGuarded(m_generator, [this](ClickGeneratorCommands& generator) { sendGuide(generator); });
}

std::vector<ClickMapSection> MetronomeService::generatorMap() const {
    // Works on a copy: the stored map keeps its group accents, so they return when the accent is
    // switched on again and the map is next started.
    std::vector<ClickMapSection> sections = m_settings.map;
    for (ClickMapSection& section : sections) {
        if (!m_settings.accent) section.pattern.groupStarts = 0;
        // The level is the song's for all sections, while each section keeps its own number of
        // clicks per beat.
        section.pattern.subdivisionLevel = m_settings.subdivisionLevel;
    }
    return sections;
}

void MetronomeService::nextSection() {
    // Without a map playing there is no section to leave, so the call does nothing.
    if (!mapPlays() || !m_nativeReady) return;
    issueGuarded(m_generator, [](ClickGeneratorCommands& generator) { generator.nextSection(); });
}

void MetronomeService::restartSection() {
    if (!mapPlays() || !m_nativeReady) return;
    issueGuarded(m_generator,
                 [](ClickGeneratorCommands& generator) { generator.restartSection(); });
}

std::optional<MetronomeService::MapPosition> MetronomeService::heardPosition() const {
    // loadSounds and dispose clear m_running but leave the last position in place, so the flag is
    // what keeps an old one from showing.
    return m_running ? m_heardPosition : std::nullopt;
}

void MetronomeService::setPositionCallback(std::function<void(MapPosition)> callback) {
    m_onPosition = std::move(callback);
}

void MetronomeService::setEndedCallback(std::function<void()> callback) {
    m_onEnded = std::move(callback);
}

void MetronomeService::onMapBeat(const ClickTrack::MapBeat& beat) {
    // Only stored here: the tick that belongs to it reports it, so beat and position change
    // together.
    m_pendingMapBeat = beat;
}

void MetronomeService::onMapEnded() {
    // An end signalled after a stop, or after a change to a plain click, must not stop what came
    // next.
    if (!mapPlays()) return;
    m_running = false;
    m_mapPlaying = false;
    m_currentBeat = 0;
    m_heardPosition.reset();
    logDebug(QStringLiteral("[Metronome] Map ended"));
    // Called after the state is cleared, so the callback can start the click again; start returns
    // at once while m_running is set.
    if (m_onEnded) m_onEnded();
}

void MetronomeService::setGuide(bool on) {
    if (on == m_guide) return;
    m_guide = on;
    if (!m_nativeReady) return;
    issueGuarded(m_generator, [this](ClickGeneratorCommands& generator) { sendGuide(generator); });
}

void MetronomeService::setGuideWordSource(GuideWordSource source) {
    m_guideWords = std::move(source);
    // With the guide off the source is only remembered, and sendGuide asks it when the guide is
    // switched on.
    if (!m_nativeReady || !m_guide) return;
    issueGuarded(m_generator, [this](ClickGeneratorCommands& generator) { sendGuide(generator); });
}

QByteArray MetronomeService::guideWordAsset(const QString& id) {
    return readAsset(QStringLiteral("assets/audio/guide/") + id + QStringLiteral(".wav"));
}

void MetronomeService::sendGuide(ClickGeneratorCommands& generator) const {
    if (!m_guide) {
        // Two empty lists switch the guide off, names and counts alike.
        generator.setGuide({}, {});
        return;
    }
    QList<QByteArray> names;
    for (std::size_t i = 0; i < m_settings.map.size(); ++i) {
        // Each section gets an entry, empty when it has no name or there is no source, so the list
        // stays in step with the map: three sections with two names give a third, empty entry.
        // Testing m_guideWords also matters because calling an empty std::function throws.
        const bool named = i < m_settings.sectionNames.size() && m_guideWords;
        names << (named ? m_guideWords(m_settings.sectionNames[i]) : QByteArray());
    }
    generator.setGuide(names, countWords());
}

}  // namespace velmora
