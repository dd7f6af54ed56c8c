#pragma once

#include <QObject>
#include <cstdint>
#include <memory>

namespace velmora {

// A place in a shared session of tempo and beat with the band's other devices, through
// Ableton Link. Off, there is no Link instance and no socket at all; on, Link finds its peers
// on the interfaces it chooses. Beats are the shown tempo's (quarter notes); a bar is `quantum`
// beats. Times are Link's clock, in microseconds. What Link's threads report arrives as
// signals on the UI thread. UI thread.
class LinkSession : public QObject {
    Q_OBJECT
  public:
    explicit LinkSession(QObject* parent = nullptr);
    ~LinkSession() override;

    // Whether this build can join a Link session at all.
    static bool available();

    // On: joins at `bpm` (the session's tempo wins once peers are found).
    void setEnabled(bool on, double bpm);
    bool enabled() const;
    int peers() const;
    std::int64_t now() const;
    double tempo() const;
    // Link's rule for a new tempo: the beat at `at` stays where it is.
    void setTempo(double bpm, std::int64_t at);
    double beatAt(std::int64_t at, double quantum) const;
    // Where `at` falls in its bar, 0 to quantum beats.
    double phaseAt(std::int64_t at, double quantum) const;
    std::int64_t timeAtBeat(double beat, double quantum) const;
    void setStartStopSync(bool on);
    bool playing() const;
    void setPlaying(bool playing, std::int64_t at);

  signals:
    void peersChanged(int peers);
    void tempoChanged(double bpm);
    void playingChanged(bool playing);

  private:
    struct Instance;  // the Link object, kept out of this header with its network library
    std::unique_ptr<Instance> m_instance;
    bool m_startStopSync = false;
};

}  // namespace velmora
