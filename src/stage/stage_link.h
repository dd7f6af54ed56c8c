#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>

#include "models/setlist_song.h"
#include "services/link_session.h"
#include "services/metronome_service.h"
#include "session/click_placement.h"

namespace velmora {

class AudioEngine;
class HeardTimeline;
class PreferencesStore;
class StageServices;
class StageSession;

// The stage in a Link session with the band's other devices: one tempo for all (typed, tapped
// or recalled here, or changed by a peer; the click plays the session's exact tempo, a
// fractional one included, while the screen shows it whole), and the click's bar lines on the
// session's shared bar lines, as they are heard. START waits for the next shared bar line; a
// click that carries on through a new tempo or a recalled song goes on from the grid's next
// beat. The sound card's clock and Link's drift apart: the click's tempo in frames follows the
// rates between them, and a bar line still off by more than kToleranceUs has every click to
// come shifted by that fraction of a millisecond, none dropped. With "link_start_stop" START
// and STOP are shared too. Off ("link_enabled" false or absent), there is no Link at all. UI
// thread.
class StageLink : public QObject, public ClickPlacement {
    Q_OBJECT
  public:
    static constexpr const char* kEnabledKey = "link_enabled";
    static constexpr const char* kStartStopKey = "link_start_stop";
    static constexpr std::int64_t kToleranceUs = 300;
    static constexpr int kAlignMs = 20;

    StageLink(StageSession& session, StageServices& services, QObject* parent = nullptr);
    ~StageLink() override;
    // Joins the Link session when it was left on.
    void start();

    bool available() const { return LinkSession::available(); }
    bool enabled() const { return m_link.enabled(); }
    int peers() const { return m_peers; }
    bool startStopSync() const { return m_startStop; }
    // The bar lines placed back on the shared ones since Link was switched on.
    int realignments() const { return m_realignments; }
    LinkSession& link() { return m_link; }

    void setEnabled(bool on);
    void setStartStopSync(bool on);

  signals:
    void changed();

  private:
    double quantum() const;
    double clickUnit() const;
    int beatsPerBar() const;
    std::optional<MetronomeService::StartPoint> startPoint(bool carriesOn) override;
    std::optional<MetronomeService::StartPoint> nextOnGrid(double unit);
    void align();
    // Sends the click the tempo its frames need; whether it had to.
    bool followRates();
    void pushPendingTempo();
    void localTempoMaybeChanged();
    void songRecalled(const SongRef& song, std::optional<std::uint64_t> barLine);
    void pushTempo();
    void peerTempo(double bpm);
    // A beat of a song's map, rendered: the session takes the beat's own tempo from its heard
    // moment, so a gradual change reaches the peers click by click.
    void mapBeatRendered(quint64 frame, quint64 nextBeatFrame, bool eighthNotes);
    void placeNextClick();
    // The first moment a click sent now can still be heard at, on Link's clock.
    std::optional<std::int64_t> earliestHeard();
    // When stream frame `frame` is heard on Link's clock (µs), and back.
    std::optional<std::int64_t> linkMicrosAt(std::uint64_t frame);
    std::optional<std::uint64_t> frameAtLink(std::int64_t micros);
    // Link's clock less the steady clock, read now (µs): both run on, not from one epoch.
    std::int64_t linkLessSteadyUs() const;
    void peerPlaying(bool playing);
    void localRunningMaybeChanged();

    StageSession& m_session;
    MetronomeService& m_metronome;
    AudioEngine& m_engine;
    PreferencesStore& m_store;
    LinkSession m_link;
    HeardTimeline& m_heard;
    QTimer m_alignTimer;
    QTimer m_pushTimer;                     // a tempo change goes out once its event is over
    std::int64_t m_tempo = 0;               // the tempo Link and the stage last agreed on
    std::optional<std::uint64_t> m_pushAt;  // a recalled song's bar line
    bool m_running = false;
    bool m_startStop = false;
    int m_peers = 0;
    int m_realignments = 0;
    std::uint64_t m_movedTo = 0;  // the frame the click was last started or moved onto
    // Link's clock and the steady clock when the rate between them began to be measured, and
    // how much faster Link's runs (a ratio).
    std::optional<std::pair<std::int64_t, std::int64_t>> m_rateStart;
    double m_linkRate = 0.0;
};

}  // namespace velmora
