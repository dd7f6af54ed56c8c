#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "audio/click_map_section.h"
#include "audio/click_track.h"

namespace velmora {

// What the metronome asks of the click generator. Every call is a fire-and-forget command issued
// on the UI thread; the generator carries the commands out in the order they were issued. The
// generator reports each click it plays through `tick`, on the UI thread.
class ClickGeneratorCommands : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;
    ~ClickGeneratorCommands() override;

    // mainWav/accentWav: whole sound files. tempo: clicks per minute (>= 1). level: linear gain
    // 0..1.
    // ticksOn: whether `tick` is emitted. beatsPerBar: >= 1; the click whose tick is a multiple
    // of it plays the accent sound. sampleRate: Hz the sounds are prepared for when the output
    // does not say otherwise.
    virtual void initialize(const QByteArray& mainWav, const QByteArray& accentWav, double tempo,
                            double level, bool ticksOn, int beatsPerBar, int sampleRate) = 0;
    // Starts a run: its first click sounds at once, with tick 0.
    virtual void play() = 0;
    // A run whose first click sounds on stream frame `frame`, tick 0; silence until then.
    virtual void playAt(std::uint64_t frame) = 0;
    // No new clicks; a click already sounding rings out.
    virtual void stop() = 0;
    // The run starts over with `change`'s settings, its first click on stream frame `frame` (0:
    // at once) as beat `change.beat` + 1 of the bar, tick 0: a stop and a start in one command
    // (ClickTrack::restart).
    virtual void restart(std::uint64_t frame, const ClickTrack::RunChange& change) = 0;
    // Applies from the next click: that click comes one new interval after the previous one.
    virtual void setTempo(double tempo) = 0;
    // Moves the running click's clicks still to come by `shift` frames, nothing dropped, if its
    // next bar line is still `expected` (ClickTrack::shiftAt).
    virtual void shiftAt(std::uint64_t expected, std::int64_t shift) = 0;
    // Linear gain 0..1, from the next click.
    virtual void setLevel(double level) = 0;
    // pan: -1 left only, 0 both sides at full level, +1 right only, on output pair
    // `outputPair` (0: outputs 1+2); both in one command.
    virtual void setRoute(double pan, int outputPair) = 0;
    virtual void setBeatsPerBar(int beatsPerBar) = 0;
    // Group accents (sent only with the accent on) at once; a new division of the beat from the
    // next beat (see ClickTrack::setPattern).
    virtual void setPattern(const ClickPattern& pattern) = 0;
    virtual void setSounds(const QByteArray& mainWav, const QByteArray& accentWav) = 0;
    // Stops and releases the sounds; initialize brings the generator back.
    virtual void destroy() = 0;
    // On stream frame `frame` the run takes on `change` and starts over from tick 0, whose
    // click sounds on that frame (see ClickTrack::changeAt).
    virtual void changeAt(std::uint64_t frame, const ClickTrack::RunChange& change) = 0;
    // Whole sound files, beat 1 first, said instead of the clicks of each run's first bar; none:
    // no count-in.
    virtual void setCountIn(const QList<QByteArray>& words) = 0;
    // A run that plays the map `sections` from its first section, its first click on stream
    // frame `frame` (0: at once), tick 0 (ClickTrack::playMap). A generator without maps plays
    // nothing.
    virtual void playMap(const std::vector<ClickMapSection>& sections, std::uint64_t frame) {
        (void)sections;
        (void)frame;
    }
    // On stream frame `frame` (a bar line) the run gives way to the map `sections`, at `level`
    // (linear gain) on the route given (ClickTrack::changeToMapAt).
    virtual void changeToMapAt(std::uint64_t frame, const std::vector<ClickMapSection>& sections,
                               double level, double pan, int outputPair) {
        (void)frame;
        (void)sections;
        (void)level;
        (void)pan;
        (void)outputPair;
    }
    // On the map's next bar line: the next section, or the one under way from its first bar.
    virtual void nextSection() {}
    virtual void restartSection() {}
    // The spoken guide's words, whole sound files: each section's name by section (empty: none)
    // and the count, beat 1 first; none: nothing is said (ClickTrack::setGuide).
    virtual void setGuide(const QList<QByteArray>& sectionNames, const QList<QByteArray>& counts) {
        (void)sectionNames;
        (void)counts;
    }
    // Takes in what the audio thread has rendered now rather than when the next click is due,
    // so that `clickRendered` comes early (for a follower that schedules ahead).
    virtual void collectRendered() {}
    // The running click's next two bar lines as stream frames; nullopt while none plays.
    virtual std::optional<std::array<std::uint64_t, 2>> nextBarLines() const = 0;

  signals:
    // One per click, counted from 0 at each play, emitted when the click reaches the listener.
    void tick(int tick);
    // Ahead of `tick`: a click of the running run placed on stream frame `frame` (counted from 0
    // at each play and at a bar-line change), learned at the latest when it is heard.
    // `nextBeatFrame`: for a map's beat, where the beat after it falls as the map lays it out, its
    // clicks eighth notes when `eighthNotes`; 0 for a plain click, whose tempo is the metronome's.
    void clickRendered(int tick, quint64 frame, quint64 nextBeatFrame = 0,
                       bool eighthNotes = false);
    // A run was asked to start, or to stop now; or to go on into another song, or to end, on
    // stream frame `frame` (a bar line). A later change for the same bar line replaces it.
    void runStarted();
    void runStopped();
    void runChangesAt(quint64 frame, bool keepsRunning);
    // Just before `tick`, for each beat of a map the listener reaches: its section, bar in the
    // section of the section's `bars`, beat in the bar (each from 0) and its beats to the bar.
    void mapBeat(int section, int bar, int bars, int beat, int beatsPerBar);
    // The listener has reached the end of the map's last section: the run is over.
    void mapEnded();
};

}  // namespace velmora
