// Tick delivery with the real engine on the default output device (PortAudio). A probe source,
// summed after the click in the same callback, notes the stream frame where each click starts;
// when the UI thread receives a tick it asks the engine which frame is being heard. The
// difference says how long after the click reached the listener (by the engine's own clock)
// the tick arrived. Needs a device that plays in real time (e.g. a PulseAudio null sink).
//
//   click_device_ticks [SECONDS]   (default 20)

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/audio_source.h"
#include "audio/click_sound_decoder.h"
#include "audio/lock_free_fifo.h"
#include "audio/portaudio_backend.h"
#include "services/click_generator.h"

namespace {

using namespace velmora;

constexpr int kTempo = 480;  // 6/8 at 240: the densest ticks
// A click starts after at least this many silent frames (the sounds hold no such gap).
constexpr std::uint64_t kSilentGap = 1000;

// Finds click onsets in what the sources before it wrote. Audio thread.
class OnsetProbe final : public AudioSource {
  public:
    void renderAdd(const RenderBlock& block) noexcept override {
        for (std::uint32_t i = 0; i < block.frames; ++i) {
            const bool silent = block.interleavedStereo[2 * i] == 0.0F &&
                                block.interleavedStereo[2 * i + 1] == 0.0F;
            if (!silent && m_silentRun >= kSilentGap) onsets.push(block.firstFrame + i);
            m_silentRun = silent ? m_silentRun + 1 : 0;
        }
    }
    LockFreeFifo<std::uint64_t, 1024> onsets;

  private:
    std::uint64_t m_silentRun = kSilentGap;
};

QByteArray asset(const char* name) {
    QFile file(QStringLiteral(":/assets/audio/%1.wav").arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::uint64_t leadingSilence(const QByteArray& wav, std::uint32_t rate) {
    const std::vector<float> samples = ClickSoundDecoder::decode(wav.toStdString(), rate).samples;
    return static_cast<std::uint64_t>(
        std::find_if(samples.begin(), samples.end(), [](float s) { return s != 0.0F; }) -
        samples.begin());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;

    AudioEngine engine(std::make_unique<PortAudioBackend>());
    try {
        engine.init();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "click_device_ticks: no output stream: %s\n", error.what());
        return 77;
    }
    ClickGenerator generator;
    OnsetProbe probe;
    generator.setHeardTimeline(&engine.heardTimeline());
    engine.attachSource(&generator);
    engine.attachSource(&probe);

    const std::uint32_t rate = engine.sampleRate();
    const QByteArray beep = asset("beep");
    const QByteArray deep = asset("deep");
    const std::uint64_t beepLead = leadingSilence(beep, rate);
    const std::uint64_t deepLead = leadingSilence(deep, rate);
    std::vector<std::uint64_t> onsetFrames;
    std::vector<double> lateMs;
    int unmatched = 0;
    QObject::connect(&generator, &ClickGenerator::tick, [&](int tick) {
        const std::uint64_t heard = engine.heardFramePosition();
        std::uint64_t frame = 0;
        while (probe.onsets.pop(frame)) onsetFrames.push_back(frame);
        const auto k = static_cast<std::size_t>(tick);
        if (k >= onsetFrames.size()) {
            ++unmatched;
            return;
        }
        const std::uint64_t onset = onsetFrames[k] - (k % 6 == 0 ? deepLead : beepLead);
        lateMs.push_back((static_cast<double>(heard) - static_cast<double>(onset)) * 1000.0 / rate);
    });
    generator.initialize(beep, deep, kTempo, 1.0, true, 6, static_cast<int>(rate));
    generator.play();

    QTimer::singleShot(static_cast<int>(seconds * 1000), &app, &QCoreApplication::quit);
    QCoreApplication::exec();
    generator.stop();
    engine.detachSource(&probe);
    engine.detachSource(&generator);
    generator.setHeardTimeline(nullptr);
    engine.deinit();

    std::sort(lateMs.begin(), lateMs.end());
    if (lateMs.empty()) {
        std::fprintf(stderr, "click_device_ticks: no tick matched a click\n");
        return 1;
    }
    std::printf(
        "tick after its click reached the listener (engine clock), ms, %zu ticks over "
        "%.0f s at %d clicks/min, %u Hz: min %.2f median %.2f p99 %.2f max %.2f; "
        "%d ticks without a click\n",
        lateMs.size(), seconds, kTempo, rate, lateMs.front(), lateMs[lateMs.size() / 2],
        lateMs[std::min(lateMs.size() - 1, lateMs.size() * 99 / 100)], lateMs.back(), unmatched);
    return 0;
}
