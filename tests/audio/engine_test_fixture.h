#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/offline_backend.h"
#include "audio_test_support.h"

namespace velmora::test {

// Hands `audio` to the engine as the audio controller's workers do: already at the engine's rate.
inline SoundHandle adoptSound(AudioEngine& engine, DecodedAudio audio) {
    return engine.adoptDecoded(std::make_shared<const DecodedAudio>(std::move(audio)));
}

// An initialized engine on the offline backend; the test pulls the audio itself.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto backend = std::make_unique<OfflineBackend>();
        m_backend = backend.get();
        m_engine = std::make_unique<AudioEngine>(std::move(backend));
        m_engine->init();
    }

    std::vector<float> render(std::uint32_t frames, std::uint32_t block = 256) {
        return m_backend->render(frames, block);
    }

    // Renders `frames` in blocks of random sizes, 1 to `largest` frames, as a device might ask
    // for them.
    std::vector<float> renderInRandomBlocks(std::uint32_t frames, std::uint32_t seed,
                                            std::uint32_t largest = 900) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<std::uint32_t> size(1, largest);
        std::vector<float> out;
        for (std::uint32_t done = 0; done < frames;) {
            const std::uint32_t block = std::min(size(random), frames - done);
            const std::vector<float> part = render(block, block);
            out.insert(out.end(), part.begin(), part.end());
            done += block;
        }
        return out;
    }

    SoundHandle adopt(DecodedAudio audio) { return adoptSound(*m_engine, std::move(audio)); }

    AudioEngine& engine() { return *m_engine; }
    OfflineBackend& backend() { return *m_backend; }

  private:
    OfflineBackend* m_backend = nullptr;
    std::unique_ptr<AudioEngine> m_engine;
};

inline constexpr std::uint32_t kFadeFrames = 15435;   // 350 ms at 44.1 kHz
inline constexpr std::uint32_t kDeclickFrames = 221;  // 5 ms at 44.1 kHz

}  // namespace velmora::test
