#include "pitch_estimator.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora {
namespace {

constexpr double kMiddleC = 261.6255653005986;  // A = 440 Hz
constexpr std::size_t kFramesWanted = 24;
// The first dip of the normalised difference below this counts as the period (lower would
// accept only the cleanest tones, higher would take a strong overtone for the period).
constexpr double kDipThreshold = 0.2;

// One frame's period in samples, or nullopt when the frame shows none.
std::optional<double> framePeriod(const std::vector<float>& mono, std::size_t start,
                                  std::size_t window, std::size_t minLag, std::size_t maxLag) {
    std::vector<double> difference(maxLag + 2, 0.0);
    for (std::size_t lag = 1; lag <= maxLag + 1; ++lag) {
        double sum = 0.0;
        for (std::size_t i = 0; i < window; ++i) {
            const double d = double{mono[start + i]} - mono[start + i + lag];
            sum += d * d;
        }
        difference[lag] = sum;
    }
    // Normalised by the running mean, so the measure does not favour the shortest lags.
    std::vector<double> normalised(maxLag + 2, 1.0);
    double running = 0.0;
    for (std::size_t lag = 1; lag <= maxLag + 1; ++lag) {
        running += difference[lag];
        normalised[lag] =
            running > 0.0 ? difference[lag] * static_cast<double>(lag) / running : 1.0;
    }
    std::size_t lag = minLag;
    while (lag <= maxLag && normalised[lag] >= kDipThreshold) ++lag;
    if (lag > maxLag) return std::nullopt;
    while (lag + 1 <= maxLag && normalised[lag + 1] < normalised[lag]) ++lag;
    // A parabola through the dip and its neighbours places it between samples.
    const double a = normalised[lag - 1];
    const double b = normalised[lag];
    const double c = normalised[lag + 1];
    const double curve = a - 2.0 * b + c;
    const double shift = curve > 0.0 ? 0.5 * (a - c) / curve : 0.0;
    return static_cast<double>(lag) + std::clamp(shift, -0.5, 0.5);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

}  // namespace

double PitchEstimator::centsFromPitchClass(double hz, int pitchClass) {
    const double cents = 1200.0 * std::log2(hz / kMiddleC) - 100.0 * pitchClass;
    return cents - 1200.0 * std::floor((cents + 600.0) / 1200.0);
}

std::optional<PitchEstimate> PitchEstimator::estimate(const SampleBuffer& audio,
                                                      std::uint32_t sampleRate, int pitchClass,
                                                      double seconds) {
    const std::size_t frames = audio.size() / 2;
    const auto minLag = static_cast<std::size_t>(std::floor(sampleRate / kHighestHz));
    const auto maxLag = static_cast<std::size_t>(std::ceil(sampleRate / kLowestHz));
    // Two periods of the lowest note per frame.
    const std::size_t window = 2 * maxLag;
    const std::size_t span = window + maxLag + 2;
    if (sampleRate == 0 || frames < span) return std::nullopt;

    const std::size_t wanted =
        std::min(frames, std::max(span, static_cast<std::size_t>(seconds * sampleRate)));
    const std::size_t first = (frames - wanted) / 2;
    std::vector<float> mono(wanted);
    for (std::size_t i = 0; i < wanted; ++i) {
        mono[i] = 0.5f * (audio[2 * (first + i)] + audio[2 * (first + i) + 1]);
    }
    const std::size_t room = wanted - span;
    const std::size_t count = room == 0 ? 1 : kFramesWanted;
    std::vector<double> hz;
    std::vector<double> cents;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t start = count == 1 ? 0 : room * k / (count - 1);
        if (const auto period = framePeriod(mono, start, window, minLag, maxLag)) {
            const double f = sampleRate / *period;
            hz.push_back(f);
            cents.push_back(centsFromPitchClass(f, pitchClass));
        }
    }
    // Most frames must agree on a period for the pad to have a pitch at all.
    if (hz.size() * 2 < count) return std::nullopt;
    return PitchEstimate{median(hz), median(cents), hz.size()};
}

}  // namespace velmora
