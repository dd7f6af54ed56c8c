#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>

#include "models/setlist_song.h"

namespace velmora {

class AudioEngine;
class MetronomeService;

// A recall held for the running click's next bar line. The song waits here, where a second
// press or Escape can still take it back, until the bar line is near; then `due` hands it on
// with the bar line's stream frame, early enough for every command to reach the audio thread
// before that frame is rendered. A bar line that has come too close by then (a busy machine)
// gives way to the one after it; a click that stops takes the song back. UI thread.
class DownbeatArming : public QObject {
    Q_OBJECT
  public:
    // How far ahead of the bar line the change is sent.
    static constexpr double kLeadSeconds = 0.25;
    static constexpr int kPollMs = 10;

    DownbeatArming(AudioEngine& engine, MetronomeService& metronome, QObject* parent = nullptr);

    // Holds `song` for the next bar line far enough ahead; false (nothing held) when the click
    // is not running.
    bool arm(const SongRef& song);
    void cancel();
    const SongRef& armed() const { return m_song; }
    // The bar line a song armed now would come in on.
    std::optional<std::uint64_t> barLine() const { return reachableBarLine(); }

    // Hands the song on once its bar line is near. The timer runs it every kPollMs while a song
    // is held; offline renders run it after each block.
    void poll();

  signals:
    void armedChanged();
    // Send the recall now, its changes stamped with `frame`.
    void due(const SongRef& song, std::uint64_t frame);

  private:
    std::optional<std::uint64_t> reachableBarLine() const;

    AudioEngine& m_engine;
    MetronomeService& m_metronome;
    QTimer m_timer;
    SongRef m_song;
};

}  // namespace velmora
