#pragma once

#include <QByteArray>
#include <QTimer>

#include "audio/audio_source.h"
#include "audio/click_track.h"
#include "services/click_generator_commands.h"

namespace velmora {

class HeardTimeline;

// The metronome's click generator: the audio core's click track, with the UI thread's side that
// turns every click the listener has reached into `tick`. A precise single-shot timer wakes when
// the next click is due to be heard, so the beat lamp lights with the sound, not a poll later.
//
// It is the source the engine mixes (renderAdd forwards to the track, on the audio thread).
// Detach it from the engine before destroying it.
class ClickGenerator final : public ClickGeneratorCommands, public AudioSource {
    Q_OBJECT

  public:
    static constexpr int kMinTempo = ClickTrack::kMinTempo;
    static constexpr int kMaxTempo = ClickTrack::kMaxTempo;
    static constexpr int kDefaultSampleRate = ClickTrack::kDefaultSampleRate;

    explicit ClickGenerator(QObject* parent = nullptr);
    ~ClickGenerator() override;

    // UI thread. The timeline tells which rendered frame is being heard; nullptr (offline use)
    // releases each tick as soon as its click has been rendered. Not owned: clear it before the
    // timeline goes away.
    void setHeardTimeline(HeardTimeline* timeline) { m_track.setHeardTimeline(timeline); }

    void initialize(const QByteArray& mainWav, const QByteArray& accentWav, double tempo,
                    double level, bool ticksOn, int beatsPerBar, int sampleRate) override;
    void play() override;
    void playAt(std::uint64_t frame) override;
    void stop() override;
    void restart(std::uint64_t frame, const ClickTrack::RunChange& change) override;
    void setTempo(double tempo) override;
    void shiftAt(std::uint64_t expected, std::int64_t shift) override;
    void setLevel(double level) override;
    void setRoute(double pan, int outputPair) override;
    void setBeatsPerBar(int beatsPerBar) override;
    void setPattern(const ClickPattern& pattern) override;
    void setSounds(const QByteArray& mainWav, const QByteArray& accentWav) override;
    void destroy() override;
    void changeAt(std::uint64_t frame, const ClickTrack::RunChange& change) override;
    void setCountIn(const QList<QByteArray>& words) override;
    void playMap(const std::vector<ClickMapSection>& sections, std::uint64_t frame) override;
    void changeToMapAt(std::uint64_t frame, const std::vector<ClickMapSection>& sections,
                       double level, double pan, int outputPair) override;
    void nextSection() override;
    void restartSection() override;
    void setGuide(const QList<QByteArray>& sectionNames, const QList<QByteArray>& counts) override;
    // Only takes in: the heard ticks keep the timer's moments, whoever asks early.
    void collectRendered() override;
    std::optional<std::array<std::uint64_t, 2>> nextBarLines() const override {
        return m_track.nextBarLines();
    }

    // UI thread: emits `tick` (after `mapBeat` for a map's beat) for every rendered click the
    // listener has reached, and `mapEnded` then `runStopped` at the end of a map, and frees the
    // sounds the audio thread let go of. The timer calls it; offline renders call it after each
    // block.
    void takeInRendered();
    void deliverHeardTicks();

    // Audio thread.
    void renderAdd(const RenderBlock& block) noexcept override { m_track.renderAdd(block); }

  private:
    void armTimer();
    static void logProblems(const ClickTrack::SoundProblems& problems);

    ClickTrack m_track;
    QTimer m_tickTimer;
};

}  // namespace velmora
