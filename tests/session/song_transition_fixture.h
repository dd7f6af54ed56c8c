#pragma once

// The controller over an offline engine with the click attached, songs stored and the output
// kept: what a recall on the bar line sounds like, rendered in random blocks.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/preferences_store.h"
#include "services/setlist_storage.h"
#include "session/downbeat_arming.h"
#include "session/stage_session.h"
#include "support/session/offline_stage_session.h"

namespace velmora::test {

inline constexpr std::uint32_t kRate = 44100;

inline AppConfig clickSong(int bpm, bool time68) {
    AppConfig config;
    config.bpm = bpm;
    config.time68 = time68;
    config.metronomeOn = true;
    config.metVol = 100;
    config.masterVol = 100;
    return config;
}

// A song that holds only a pad in `key` of the default timbre.
inline AppConfig padSong(const char* key, int padVol) {
    AppConfig config;
    config.noteId = key;
    config.padFolder = "Pad #0 Default";
    config.padVol = padVol;
    config.masterVol = 100;
    return config;
}

class SongTransitionFixture : public test::OfflineStageSession {
  protected:
    SongTransitionFixture() { engine->attachSource(&generator); }

    void startWith(const std::vector<AppConfig>& songs, const TransitionOptions& options) {
        std::vector<SetlistSong> stored;
        for (std::size_t i = 0; i < songs.size(); ++i)
            stored.push_back({"song" + std::to_string(i), "Song " + std::to_string(i), songs[i]});
        SetlistStorage(store).save(stored);
        makeState();
        state->start();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return state->setlist().songs().size() == songs.size(); }, 5000));
        state->setTransitions(options);
    }

    // Renders `frames` in random blocks, giving the controller its turn after each, as the
    // audio callback and the event loop would share the time; keeps what was rendered.
    void play(std::uint64_t frames) {
        std::uniform_int_distribution<std::uint32_t> size(1, 900);
        const std::uint64_t end = engine->framesRendered() + frames;
        while (engine->framesRendered() < end) {
            const auto block = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(size(random), end - engine->framesRendered()));
            const std::vector<float> part = backend->render(block, block);
            output.insert(output.end(), part.begin(), part.end());
            generator.deliverHeardTicks();
            state->downbeatArming().poll();
            QCoreApplication::processEvents();
        }
    }

    // Stream frames where a click begins: a sound after at least 200 silent frames.
    std::vector<std::uint64_t> onsets() const {
        std::vector<std::uint64_t> found;
        std::uint64_t silent = 200;
        for (std::size_t frame = 0; 2 * frame < output.size(); ++frame) {
            const bool quiet = output[2 * frame] == 0.0F && output[2 * frame + 1] == 0.0F;
            if (!quiet && silent >= 200) found.push_back(frame);
            silent = quiet ? silent + 1 : 0;
        }
        return found;
    }

    void press(const StageCommand& command) { state->perform(command); }

    std::vector<float> output;  // stereo, from stream frame 0
    std::mt19937 random{11};
};

// Click k of a run that starts on `start` at `tempo` clicks a minute.
inline std::uint64_t clickFrame(std::uint64_t start, int tempo, std::uint64_t k) {
    const std::uint64_t numerator = k * kRate * 60U;
    return start + (2 * numerator + static_cast<std::uint64_t>(tempo)) /
                       (2 * static_cast<std::uint64_t>(tempo));
}

}  // namespace velmora::test
