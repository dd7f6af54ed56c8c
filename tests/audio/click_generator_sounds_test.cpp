/*
 * Decodes four bundled click sounds at 44100 Hz and measures what was decoded. A parameterised
 * test reads each sound's peak, mean, energy and tail and holds them to limits on loudness, length
 * and decay. A second test compares spectral centroids within two pairs, so it fixes which sound
 * of a pair is the brighter one, not any absolute pitch.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <numbers>
#include <vector>

#include "audio/click_sound_decoder.h"

namespace velmora::test {
namespace {

constexpr std::uint32_t kRate = 44100;

std::vector<float> shippedSound(const char* name) {
    QFile file(QStringLiteral(":/assets/audio/%1.wav").arg(QString::fromLatin1(name)));
    // A resource that cannot be opened gives an empty vector here; the callers' expectations turn
    // that into a failure.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return ClickSoundDecoder::decode(file.readAll().toStdString(), kRate).samples;
}

// Amplitude-weighted mean frequency of the spectrum up to 16 kHz, in 25 Hz steps.
double spectralCentroid(const std::vector<float>& x) {
    double weighted = 0.0;
    double total = 0.0;
    for (double f = 25.0; f <= 16000.0; f += 25.0) {
        double re = 0.0;
        double im = 0.0;
        for (std::size_t n = 0; n < x.size(); ++n) {
            // A direct transform at one frequency: each of the 640 steps walks all samples, which
            // stays cheap only because the sounds are short.
            const double phase = 2.0 * std::numbers::pi * f * static_cast<double>(n) / kRate;
            re += x[n] * std::cos(phase);
            im -= x[n] * std::sin(phase);
        }
        const double magnitude = std::hypot(re, im);
        weighted += f * magnitude;
        total += magnitude;
    }
    // An empty or silent input divides 0 by 0; the result is NaN, and both EXPECT_LT and EXPECT_GT
    // fail on it.
    return weighted / total;
}

class ShippedClickSound : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedClickSound, IsShortCleanAndStartsFast) {
    const std::vector<float> x = shippedSound(GetParam());
    ASSERT_FALSE(x.empty());

    double peak = 0.0;
    std::size_t peakAt = 0;
    double sum = 0.0;
    double energy = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        // The strict comparison keeps the earliest of equal peaks.
        if (std::abs(x[i]) > peak) {
            peak = std::abs(x[i]);
            peakAt = i;
        }
        sum += x[i];
        energy += static_cast<double>(x[i]) * x[i];
    }
    double lastQuarterEnergy = 0.0;
    for (std::size_t i = x.size() * 3 / 4; i < x.size(); ++i)
        lastQuarterEnergy += static_cast<double>(x[i]) * x[i];

    EXPECT_LT(peak, 0.95);  // headroom: nothing near full scale
    EXPECT_GT(peak, 0.5);   // but loud enough to cut through
    EXPECT_LT(std::abs(sum / static_cast<double>(x.size())), 1e-3);  // no DC
    // Integer arithmetic gives 220500 / 1000 = 220, so index 219 is the latest that passes.
    EXPECT_LT(peakAt, kRate * 5 / 1000);                             // peak within 5 ms
    EXPECT_LT(x.size(), kRate / 10);                                 // under 100 ms
    EXPECT_LT(lastQuarterEnergy, 0.05 * energy);                     // decays, no sustained tail
    EXPECT_LT(std::abs(x.back()), 1e-3);  // ends silent: no click when it stops
}

INSTANTIATE_TEST_SUITE_P(All, ShippedClickSound,
                         ::testing::Values("beep", "deep", "click", "click_accent"));

TEST(ShippedClickSounds, AccentPartnersDifferInPitch) {
    EXPECT_LT(spectralCentroid(shippedSound("deep")), spectralCentroid(shippedSound("beep")));
    EXPECT_GT(spectralCentroid(shippedSound("click_accent")),
              spectralCentroid(shippedSound("click")));
}

}  // namespace
}  // namespace velmora::test
