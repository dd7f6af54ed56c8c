#pragma once

#include <QByteArray>
#include <QtEndian>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "audio/audio_source.h"
#include "audio/heard_timeline.h"
#include "audio/output_clock.h"
#include "services/click_generator.h"

namespace velmora::test {

// A 32-bit float WAV in memory, so sample values survive decoding exactly.
inline QByteArray floatWav(const std::vector<float>& interleaved, std::uint32_t rate,
                           std::uint16_t channels = 1) {
    QByteArray bytes;
    auto put32 = [&bytes](std::uint32_t v) {
        char raw[4];
        qToLittleEndian(v, raw);
        bytes.append(raw, 4);
    };
    auto put16 = [&bytes](std::uint16_t v) {
        char raw[2];
        qToLittleEndian(v, raw);
        bytes.append(raw, 2);
    };
    const auto dataBytes = static_cast<std::uint32_t>(interleaved.size() * sizeof(float));
    bytes.append("RIFF", 4);
    put32(36 + dataBytes);
    bytes.append("WAVEfmt ", 8);
    put32(16);
    put16(3);  // IEEE float
    put16(channels);
    put32(rate);
    put32(rate * channels * 4);
    put16(static_cast<std::uint16_t>(channels * 4));
    put16(32);
    bytes.append("data", 4);
    put32(dataBytes);
    for (float sample : interleaved) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &sample, sizeof bits);
        put32(bits);
    }
    return bytes;
}

// Short test sounds whose first sample is non-zero, so an onset is the first non-zero frame.
inline const std::vector<float> kMainSound{0.5F, 0.25F, 0.125F, 0.0625F};
inline const std::vector<float> kAccentSound{-0.75F, -0.375F, 0.1875F};

// A clock the test moves by hand.
class FakeClock final : public OutputClock {
  public:
    std::uint64_t heardFramePosition() const noexcept override { return heard; }
    std::uint32_t sampleRate() const noexcept override { return rate; }
    std::uint64_t heard = 0;
    std::uint32_t rate = 44100;
};

// Renders the generator offline into one stereo buffer, block by block, the way the callback
// would (the buffer already holding earlier sources' output, here silence).
class OfflineRender {
  public:
    OfflineRender(ClickGenerator& generator, std::uint32_t rate)
        : m_generator(generator), m_rate(rate) {}

    // Renders `frames` more frames in blocks of `blockSize` (the last one may be shorter).
    void run(std::uint64_t frames, std::uint32_t blockSize) {
        const std::uint64_t end = m_position + frames;
        m_output.resize(2 * end, 0.0F);
        while (m_position < end) {
            const auto n =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(blockSize, end - m_position));
            m_generator.renderAdd(
                RenderBlock{m_output.data() + 2 * m_position, n, m_position, m_rate});
            m_position += n;
            if (afterBlock) afterBlock();
        }
    }

    // Runs between blocks, as the UI thread would while the callback runs.
    std::function<void()> afterBlock;

    float left(std::uint64_t frame) const { return m_output[2 * frame]; }
    float right(std::uint64_t frame) const { return m_output[2 * frame + 1]; }
    std::uint64_t position() const { return m_position; }

    // Frames where a click starts: non-zero after at least one silent frame (or at frame 0).
    std::vector<std::uint64_t> onsets() const {
        std::vector<std::uint64_t> found;
        bool previousSilent = true;
        for (std::uint64_t frame = 0; frame < m_position; ++frame) {
            const bool silent = left(frame) == 0.0F && right(frame) == 0.0F;
            if (!silent && previousSilent) found.push_back(frame);
            previousSilent = silent;
        }
        return found;
    }

  private:
    ClickGenerator& m_generator;
    std::uint32_t m_rate;
    std::uint64_t m_position = 0;
    std::vector<float> m_output;
};

}  // namespace velmora::test
