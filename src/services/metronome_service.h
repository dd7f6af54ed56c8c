#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "models/output_channel.h"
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

    static constexpr int kMinBpm = 40;
    static constexpr int kMaxBpm = 240;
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
    };

    // `generator` is the program's one click generator; it may be missing, which leaves the
    // service unable to initialize it (and saying so) but otherwise working.
    MetronomeService(ClickGeneratorCommands* generator, BeatCallback onBeat);
    ~MetronomeService();
    MetronomeService(const MetronomeService&) = delete;
    MetronomeService& operator=(const MetronomeService&) = delete;

    // (Re)initializes the generator with the current settings; any running state is dropped
    // without a stop command.
    void loadSounds();
    void start();
    void stop();
    // Clamps to kMinBpm..kMaxBpm; a running click keeps going (see applyBpm).
    void setBpm(int bpm);
    // Sends the tempo and restarts a running click from the first beat of a bar.
    void applyBpm();
    // >= 1 (callers pass 4 or 6).
    void setBeatsPerMeasure(int beats);
    void setAccent(bool accent);
    // "beep" or "click"; any other name is looked up as an asset of that name.
    void setSound(const QString& name);
    // Fractions 0..1 (clamped): the click's own volume and the master volume.
    void setVolume(double metVolume, double masterVolume);
    void setChannel(OutputChannel channel);
    // Outputs of the device now playing (2 by default); a channel it lacks plays on the first
    // pair until a device that has it comes back.
    void setOutputCount(int outputCount);
    // Every setting of `settings` through the setters above.
    void apply(const Settings& settings);
    // On: each START counts its first bar aloud ("um" to "quatro", or to "seis" in 6/8) on the
    // click's outputs, at its volume, instead of clicking it.
    void setCountIn(bool on);
    bool countIn() const { return m_countIn; }
    // While the click runs: its next two bar lines as stream frames; nullopt otherwise.
    std::optional<std::array<std::uint64_t, 2>> nextBarLines() const;
    // While the click runs: from stream frame `frame` (a bar line) on, it plays `settings`,
    // starting over on beat 1 there, or ends there unless `keepsRunning`. The sound and the
    // accent change at once.
    void changeOnDownbeat(std::uint64_t frame, const Settings& settings, bool keepsRunning);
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
    // Where the click is heard on the current device.
    OutputChannel heardChannel() const { return m_heardChannel; }
    bool nativeReady() const { return m_nativeReady; }
    int currentBeat() const { return m_currentBeat; }

    // Click volume times master volume as a whole percentage (halves away from zero), 0..100.
    int nativeVolume() const;
    // The tempo the generator clicks at: doubled in the compound metre.
    int generatorTempo() const;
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
    void placeChannel();

    QPointer<ClickGeneratorCommands> m_generator;
    BeatCallback m_onBeat;
    QMetaObject::Connection m_tickSubscription;

    Settings m_settings;
    bool m_running = false;
    OutputChannel m_heardChannel = OutputChannel::both;
    int m_outputCount = 2;
    bool m_countIn = false;
    bool m_nativeReady = false;
    int m_currentBeat = 0;
};

}  // namespace velmora
