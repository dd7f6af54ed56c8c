#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "audio/click_map_section.h"
#include "models/output_channel.h"
#include "models/parameter_table.h"
#include "services/click_generator_commands.h"

namespace velmora {

// The metronome's settings and on/off state, passed on as commands to the click generator,
// whose ticks come back as beats. UI thread only.
//
// Settings can change at any time; they reach the generator only once it is initialized
// (`nativeReady`), otherwise with the next initialize or start. Generator commands are never
// waited for.
class MetronomeService {
  public:
    // beat: position in the bar from 0; isAccent: the bar's first beat with the accent on.
    using BeatCallback = std::function<void(int beat, bool isAccent)>;

    // The metre whose clicks come at twice the shown tempo (six eighth notes to the bar).
    static constexpr int kCompoundBeatsPerMeasure = 6;
    static constexpr int kSampleRate = 44100;

    struct SoundPaths {
        QString main;
        QString accent;
    };

    // Everything a song sets in the click, as the setters below take it.
    struct Settings {
        int bpm = 120;
        int beatsPerMeasure = 4;
        bool accent = false;
        QString sound = QStringLiteral("beep");
        double metVolume = 1.0;
        double masterVolume = 1.0;
        OutputChannel channel = OutputChannel::both;
        // Clicks are eighth notes at twice the shown tempo (6/8, 7/8, ...). Absent: six beats
        // to the bar are 6/8's eighth notes, any other count quarter notes.
        std::optional<bool> eighthNotes;
        // Bit b: beat b opens a group after the first; with the accent on it is a lighter accent.
        // Absent: 6/8's two groups of three for six beats, one group otherwise.
        std::optional<std::uint32_t> groupStarts;
        // Clicks per beat (1 to 4) and the linear gain of those between the beats, 0..1.
        int clicksPerBeat = 1;
        double subdivisionLevel =
            params::subdivisionLevel.gain(params::subdivisionLevel.defaultValue);
        // The song's click map (none: a plain click) and its sections' names, in order, for the
        // spoken guide. See setMap.
        std::vector<ClickMapSection> map;
        std::vector<QString> sectionNames;
    };

    // Where the listener is in a map: section (from 0), bar within it (from 0) of its `bars`,
    // and its beats to the bar.
    struct MapPosition {
        int section = 0;
        int bar = 0;
        int bars = 1;
        int beatsPerBar = 1;

        bool operator==(const MapPosition&) const = default;
    };
    // The spoken name of a section as a whole sound file; empty when the name has no word.
    using GuideWordSource = std::function<QByteArray(const QString& sectionName)>;

    // `generator` is the program's one click generator; it may be missing, which leaves the
    // service unable to initialize it (and saying so) but otherwise working.
    MetronomeService(ClickGeneratorCommands* generator, BeatCallback onBeat);
    ~MetronomeService();
    MetronomeService(const MetronomeService&) = delete;
    MetronomeService& operator=(const MetronomeService&) = delete;

    // (Re)initializes the generator with the current settings; any running state is dropped
    // without a stop command.
    void loadSounds();
    // Where a start's first click sounds: a stream frame (a shared timeline's next bar line, or
    // its next beat for a click that carries on) and the beat of the bar it is.
    struct StartPoint {
        std::uint64_t frame = 0;
        int beat = 0;
    };
    // The first click on `at` (nothing: at once, from beat 1).
    void start(std::optional<StartPoint> at = std::nullopt);
    void stop();
    // Clamps to the tempo's range (parameter table); a running click keeps going (see applyBpm).
    // Clears an exact tempo.
    void setBpm(int bpm);
    // The tempo the click really plays at, in quarter notes per minute, when it is not the
    // shown whole one: a shared session's fractional tempo, taken up for the sound card's drift.
    // Sent at once; the click follows from its next click. 0 or less: the shown tempo again.
    void setExactTempo(double quarterBpm);
    // The quarter notes per minute the click plays: the exact tempo, else the shown one.
    double exactTempo() const { return m_exactTempo > 0.0 ? m_exactTempo : m_settings.bpm; }
    // Sends the tempo; a running click starts over from `at` (nothing: at once, from beat 1), in
    // one command to the generator.
    void applyBpm(std::optional<StartPoint> at = std::nullopt);
    // The tempo `bpm` (clamped as setBpm) through applyBpm: one command to the generator.
    void changeTempo(int bpm, std::optional<StartPoint> at = std::nullopt);
    // >= 1. Six beats are 6/8 (eighth notes, two groups of three), any other count one group of
    // quarter notes; setMetre says more.
    void setBeatsPerMeasure(int beats);
    // beats >= 1; eighthNotes: clicks at twice the shown tempo; groupStarts as in Settings.
    void setMetre(int beats, bool eighthNotes, std::uint32_t groupStarts);
    // clicksPerBeat 1 to 4 (clamped), from the next beat; level: linear gain 0..1 (clamped)
    // relative to the click's. The click runs on without restarting.
    void setSubdivision(int clicksPerBeat, double level);
    void setAccent(bool accent);
    // "beep" or "click"; any other name is looked up as an asset of that name.
    void setSound(const QString& name);
    // Linear gains 0..1 (clamped): the click's own volume and the master volume.
    void setVolume(double metVolume, double masterVolume);
    void setChannel(OutputChannel channel);
    // Outputs of the device now playing (2 by default); a channel it lacks plays on the first
    // pair until a device that has it comes back.
    void setOutputCount(int outputCount);
    // Every setting of `settings` through the setters above, the map included.
    void apply(const Settings& settings);
    // On: each START counts its first bar aloud ("um", "dois", ... up to the bar's last beat,
    // "doze" at most) on the click's outputs, at its volume, instead of clicking it.
    void setCountIn(bool on);
    bool countIn() const { return m_countIn; }
    // The song's click map, each section's division as clickMapSections gives it for the
    // song's subdivision; the accent, the level of the divisions and the click's levels and
    // outputs are the song's settings. Empty: no map. From the next start (a map playing goes on
    // as it began): a start plays the map from its first section, and the tempo and metre
    // settings wait for a plain click. `sectionNames` name the sections for the spoken guide.
    void setMap(std::vector<ClickMapSection> sections, std::vector<QString> sectionNames = {});
    const std::vector<ClickMapSection>& map() const { return m_settings.map; }
    // While a map plays: on its next bar line, the section after the one under way (from a
    // vamp: its release; from the last section: the end of the map), or the one under way again
    // from its first bar.
    void nextSection();
    void restartSection();
    // While a map plays: where the listener is, from its first beat on; nullopt otherwise.
    std::optional<MapPosition> heardPosition() const;
    // Called at each bar line of a map the listener reaches.
    void setPositionCallback(std::function<void(MapPosition)> callback);
    // Called when the listener reaches the end of the map; running() is false from then on.
    void setEndedCallback(std::function<void()> callback);
    // On: in the bar before each section of a map, the section's name on its first beat and
    // the count of its last two beats ("tres", "quatro" in 4/4), beside the clicks, on the
    // click's outputs and at its level. A name the source has no word for is not said.
    void setGuide(bool on);
    bool guide() const { return m_guide; }
    // Where the guide finds a section's name; none: no names, the counts still said.
    void setGuideWordSource(GuideWordSource source);
    // "assets/audio/guide/<id>.wav", read from the program's resources; empty when missing.
    static QByteArray guideWordAsset(const QString& id);
    // While the click runs: its next two bar lines as stream frames; nullopt otherwise.
    std::optional<std::array<std::uint64_t, 2>> nextBarLines() const;
    // While the click runs: from stream frame `frame` (a bar line) on, it plays `settings`,
    // starting over on beat 1 there (on beat `beat` + 1 of the bar when given), or ends there
    // unless `keepsRunning`. The sound and the accent change at once. With a map in `settings`,
    // the map plays from its first section there.
    void changeOnDownbeat(std::uint64_t frame, const Settings& settings, bool keepsRunning,
                          int beat = 0);
    // While the click runs: its next click on stream frame `frame`, as beat `beat` + 1 of the
    // bar, and none before it from now; the run goes on from there at the settings' tempo.
    void moveOnto(std::uint64_t frame, int beat);
    // While the click runs: its clicks still to come moved by `shift` frames, none dropped, if
    // its next bar line is still on stream frame `expected`.
    void shiftClicks(std::uint64_t expected, std::int64_t shift);
    // Silences and releases the generator and stops listening to its ticks.
    void dispose();
    bool running() const { return m_running; }
    int bpm() const { return m_settings.bpm; }
    int beatsPerMeasure() const { return m_settings.beatsPerMeasure; }
    bool accent() const { return m_settings.accent; }
    QString sound() const { return m_settings.sound; }
    double metVolume() const { return m_settings.metVolume; }
    double masterVolume() const { return m_settings.masterVolume; }
    OutputChannel channel() const { return m_settings.channel; }
    const Settings& settings() const { return m_settings; }
    // Where the click is heard on the current device.
    OutputChannel heardChannel() const { return m_heardChannel; }
    bool nativeReady() const { return m_nativeReady; }
    int currentBeat() const { return m_currentBeat; }

    // Click volume times master volume: the linear gain the generator gets, 0..1, unrounded.
    double clickLevel() const;
    // Clicks per quarter note of the shown tempo (clicksPerQuarter of the metre played).
    int clicksPerQuarter() const;
    // The tempo the generator clicks at: the exact tempo times clicksPerQuarter.
    double generatorTempo() const;
    // The running click's settings from a frame on, as beat `beat` of the bar there.
    ClickTrack::RunChange runChange(int beat) const;
    // Group accents (only with the accent on) and the division of the beat, as the generator
    // takes them.
    ClickPattern pattern() const;
    // -1 left only, 0 both, +1 right only, of the heard channel's pair.
    double startPan() const;
    SoundPaths soundPaths() const;
    // "assets/audio/<name>.wav", read from the program's resources.
    static QString assetPath(const QString& name);

  private:
    void initNativeMetronome();
    void onNativeTick(int tick);
    void sendSounds(ClickGeneratorCommands& generator) const;
    void sendRoute(ClickGeneratorCommands& generator) const;
    void sendCountIn(ClickGeneratorCommands& generator) const;
    void sendGuide(ClickGeneratorCommands& generator) const;
    // The map as the generator plays it: the song's accent and division level applied.
    std::vector<ClickMapSection> generatorMap() const;
    bool mapPlays() const { return m_running && m_mapPlaying; }
    void onMapBeat(const ClickTrack::MapBeat& beat);
    void onMapEnded();
    void sendPattern();
    // `settings` with the metre's absent fields filled in as their comments say.
    static Settings resolved(Settings settings);
    void placeChannel();

    QPointer<ClickGeneratorCommands> m_generator;
    BeatCallback m_onBeat;
    QMetaObject::Connection m_tickSubscription;
    QMetaObject::Connection m_mapBeatSubscription;
    QMetaObject::Connection m_mapEndSubscription;

    Settings m_settings;
    bool m_running = false;
    OutputChannel m_heardChannel = OutputChannel::both;
    int m_outputCount = 2;
    bool m_countIn = false;
    double m_exactTempo = 0.0;
    bool m_nativeReady = false;
    int m_currentBeat = 0;

    bool m_mapPlaying = false;  // the run started or handed over is a map's
    bool m_guide = false;
    GuideWordSource m_guideWords;
    // The map's beat the generator told of just before the tick it goes with.
    std::optional<ClickTrack::MapBeat> m_pendingMapBeat;
    std::optional<MapPosition> m_heardPosition;
    std::function<void(MapPosition)> m_onPosition;
    std::function<void()> m_onEnded;
};

}  // namespace velmora
