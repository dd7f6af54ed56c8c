/*
 * Sends known signals through one equaliser on a looping voice and measures what the engine
 * renders: sample equality for flat gains, tone levels for cut or raised bands, the residual of a
 * sine, and the size of sample steps. The first four tests share one path: a chain is built from
 * eight gains, the voice is rendered, then voice and sound are released. Steady levels are read
 * after the filters have settled. The last test drives the engine itself, because it has to change
 * the gains while the voice sounds.
 */
#include <cmath>

#include "audio/equalizer_design.h"
#include "engine_test_fixture.h"

namespace velmora::test {
namespace {

constexpr std::uint32_t kSettle = 22050;  // the steepest bands ring for a while after the start
// At 44100 Hz the window is one second, so a 1000 Hz tone fills it with exactly 1000 whole cycles.
constexpr std::uint32_t kWindow = 44100;
// Long enough that the measured window never crosses the loop's seam.
constexpr std::uint32_t kToneFrames = kSettle + kWindow + 1000;

// One equaliser with `gains` for bands 1 to 8, as the pad's tone hands it to the engine.
FilterChainSettings equalizerChain(const std::array<double, 8>& gains) {
    FilterChainSettings chain;
    chain.count = 1;
    FilterSettings& equalizer = chain.filters[0];
    // The defaults go in first so that values outside the eight band slots are set too; gains[0]
    // then lands in slot kFirstBand and gains[7] seven slots later.
    equalizer = FilterSettings::defaults(FilterType::equalizer);
    for (std::size_t band = 0; band < gains.size(); ++band)
        equalizer.values[filter_attribute::kFirstBand + band] = static_cast<float>(gains[band]);
    return chain;
}

class EqualizerTest : public EngineTest {
  protected:
    // Plays `audio` looping through an equaliser with `gains` and returns the rendered output.
    std::vector<float> renderThroughEqualizer(const DecodedAudio& audio,
                                              const std::array<double, 8>& gains,
                                              std::uint32_t frames, std::uint32_t block = 256) {
        const SoundHandle sound = adopt(audio);
        const VoiceHandle voice =
            engine().start(sound, VoiceStart{.filters = equalizerChain(gains), .looping = true});
        std::vector<float> out = render(frames, block);
        // The voice loops, so without the stop it would sound on into the next render; one test
        // calls this helper eight times and another twelve. The voice goes before the sound it
        // plays from.
        engine().stop(voice);
        engine().disposeSource(sound);
        return out;
    }

    // `band` counts from 0, so 3 here is what the traces print as band 4.
    static std::array<double, 8> flatExcept(int band, double gain) {
        std::array<double, 8> gains;
        gains.fill(1.0);
        gains[static_cast<std::size_t>(band)] = gain;
        return gains;
    }
};

double probe(int band) {
    return equalizerBandProbeHz(band, kRate);
}

TEST_F(EqualizerTest, AllGainsOneIsAnExactBypass) {
    const DecodedAudio noise = [] {
        DecodedAudio audio;
        audio.sampleRate = kRate;
        // The fixed seed gives the same noise on each run. The shift keeps 24 bits, which a float
        // holds exactly, and the division by 2^24 puts the samples between -0.5 and just under
        // 0.5.
        std::uint32_t state = 12345;
        for (int i = 0; i < 2 * 20000; ++i) {
            state = state * 1664525u + 1013904223u;
            audio.samples.push_back(static_cast<float>(state >> 8) / 16777216.0f - 0.5f);
        }
        return audio;
    }();
    std::array<double, 8> ones;
    ones.fill(1.0);
    // 20000 frames are the whole sound, so output and input samples line up without a loop. Blocks
    // of 333 do not divide it: 60 full ones leave 20 frames for the last.
    const std::vector<float> out = renderThroughEqualizer(noise, ones, 20000, 333);
    for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], noise.samples[i]) << i;
}

TEST_F(EqualizerTest, GainZeroRemovesItsBandAndLeavesTheOthers) {
    std::vector<double> probes;
    for (int band = 0; band < 8; ++band) probes.push_back(probe(band));
    // The eight probes sound together, so one render shows the cut band and its neighbours; their
    // sum peaks at no more than 8 * 0.05 = 0.4.
    const DecodedAudio tones = sineSound(probes, 0.05, kToneFrames);

    for (int band = 0; band < 8; ++band) {
        SCOPED_TRACE(testing::Message() << "band " << band + 1 << " at "
                                        << probes[static_cast<std::size_t>(band)] << " Hz");
        const std::vector<float> out =
            renderThroughEqualizer(tones, flatExcept(band, 0.0), kSettle + kWindow);
        for (int other = 0; other < 8; ++other) {
            // Dividing by the input amplitude makes 0 dB mean unchanged. At -40 dB a tone has
            // 0.0005 of its 0.05 left.
            const double level = toDb(
                toneAmplitude(out, 0, kSettle, kWindow, probes[static_cast<std::size_t>(other)]) /
                0.05);
            if (other == band)
                EXPECT_LT(level, -40.0);
            else
                EXPECT_NEAR(level, 0.0, 0.5) << "band " << other + 1;
        }
    }
}

TEST_F(EqualizerTest, BandGainIsTheLevelAtTheBandsCore) {
    // As decibels these gains are about -6.02, -12.04, +6.02 and +12.04.
    for (const double gain : {0.5, 0.25, 2.0, 4.0}) {
        for (int band : {0, 3, 7}) {
            SCOPED_TRACE(testing::Message() << "band " << band + 1 << " gain " << gain);
            const std::vector<float> out =
                renderThroughEqualizer(sineSound({probe(band)}, 0.05, kToneFrames),
                                       flatExcept(band, gain), kSettle + kWindow);
            EXPECT_NEAR(toDb(toneAmplitude(out, 1, kSettle, kWindow, probe(band)) / 0.05),
                        toDb(gain), 0.1);
        }
    }
}

TEST_F(EqualizerTest, OneKilohertzSineStaysPureThroughAnySetting) {
    const std::vector<std::array<double, 8>> settings = {
        {0.0, 0.5, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0},  // the pad's low cut at 0.75
        {0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0},
        {1.0, 1.0, 1.0, 0.0, 1.0, 1.0, 1.0, 1.0},  // 1 kHz sits on the band 4 / band 5 edge
        {1.0, 1.0, 1.0, 1.0, 0.0, 1.0, 1.0, 1.0},
        {4.0, 0.0, 2.0, 0.5, 3.0, 0.1, 4.0, 0.0},
        {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
    };
    for (const auto& gains : settings) {
        SCOPED_TRACE(testing::Message()
                     << gains[0] << " " << gains[1] << " " << gains[3] << " " << gains[4]);
        const std::vector<float> out =
            renderThroughEqualizer(sineSound({1000.0}, 0.5, kToneFrames), gains, kSettle + kWindow);
        // The sine's own level may change with the gains near 1 kHz; the limit is on what is left
        // beside it, and -80 dB is a ten-thousandth in amplitude.
        for (int channel : {0, 1})
            EXPECT_LT(residualDb(out, channel, kSettle, kWindow, 1000.0), -80.0);
    }
}

TEST_F(EqualizerTest, BandThatStartsOnASoundingVoiceDoesNotKick) {
    const SoundHandle sound = adopt(sineSound({60.0}, 0.5, kRate));
    std::array<double, 8> gains;
    gains.fill(1.0);
    const VoiceHandle voice =
        engine().start(sound, VoiceStart{.filters = equalizerChain(gains), .looping = true});
    render(10000);
    // The knob's first step away from flat: band 1 goes from 1.0 to 0.96.
    gains[0] = 0.96;
    engine().setVoiceFilters(voice, equalizerChain(gains));
    const std::vector<float> out = render(4000, 64);
    // Even indices are the left channel. Switching from 1.0 to 0.96 at the sine's peak would jump
    // by 0.5 * 0.04 = 0.02, over four times the limit below.
    double largestStep = 0.0;
    for (std::size_t k = 1; k < 4000; ++k)
        largestStep =
            std::max(largestStep, static_cast<double>(std::abs(out[2 * k] - out[2 * k - 2])));
    // A 60 Hz sine at 0.5 moves at most 2 * pi * 60 / 44100 * 0.5 = 0.0043 per sample.
    EXPECT_LT(largestStep, 0.0045);
}

}  // namespace
}  // namespace velmora::test
