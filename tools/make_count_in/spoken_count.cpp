/*
 * Trims a recorded word to its audible part, scales it to a fixed peak and fades its end, and
 * measures or checks such a word. Loudness is judged against the samples' own peak, so the onset
 * threshold scales with the recording's level. The check reports only the first rule that fails.
 */
#include "spoken_count.h"

#include <algorithm>
#include <cmath>

namespace velmora::tools {
namespace {

constexpr float kOnsetShare = 0.02F;    // of the peak: quieter is the voice's silence
constexpr double kTailSeconds = 0.01;   // kept after the word's last sound
constexpr double kFadeSeconds = 0.003;  // and faded over, so it ends without a click
constexpr double kShortestSeconds = 0.04;

float peakOf(const std::vector<float>& samples) {
    float peak = 0.0F;
    for (const float sample : samples) peak = std::max(peak, std::abs(sample));
    return peak;
}

}  // namespace

std::vector<float> shapeCountWord(const std::vector<float>& spoken, int sampleRate) {
    const float peak = peakOf(spoken);
    // Pure silence, or no samples, gives an empty word and keeps the gain below from dividing by
    // zero.
    if (peak <= 0.0F) return {};
    const float threshold = kOnsetShare * peak;
    const auto loud = [threshold](float sample) { return std::abs(sample) >= threshold; };
    const auto first = std::find_if(spoken.begin(), spoken.end(), loud);
    const auto last = std::find_if(spoken.rbegin(), spoken.rend(), loud).base();
    const auto tail = static_cast<std::ptrdiff_t>(kTailSeconds * sampleRate);
    // Comparing distances first avoids forming an iterator past the end; at 44100 Hz the tail is
    // 441 samples.
    const auto end = spoken.end() - last > tail ? last + tail : spoken.end();
    std::vector<float> word(first, end);
    const float gain = kCountPeak / peak;
    for (float& sample : word) sample *= gain;
    const auto fade =
        std::min<std::size_t>(static_cast<std::size_t>(kFadeSeconds * sampleRate), word.size());
    // Runs backwards from the last sample, which is multiplied by 0 and so ends at exact silence.
    for (std::size_t i = 0; i < fade; ++i)
        word[word.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    return word;
}

std::size_t countWordOnset(const std::vector<float>& samples) {
    const float threshold = kOnsetShare * peakOf(samples);
    const auto first = std::find_if(samples.begin(), samples.end(), [threshold](float sample) {
        // With a peak of zero the threshold is zero too, so without the non-zero test silence
        // would count as sound.
        return sample != 0.0F && std::abs(sample) >= threshold;
    });
    return static_cast<std::size_t>(first - samples.begin());
}

std::string countWordProblem(const std::vector<float>& samples, int sampleRate,
                             double longestSeconds) {
    if (sampleRate != kCountSampleRate) return "not at " + std::to_string(kCountSampleRate) + " Hz";
    const double seconds = static_cast<double>(samples.size()) / sampleRate;
    // Must precede front() and back() below, since it turns away an empty word.
    if (seconds < kShortestSeconds || seconds > longestSeconds)
        return "lasts " + std::to_string(seconds) + " s";
    const float peak = peakOf(samples);
    if (std::abs(peak - kCountPeak) > 0.02F) return "peak " + std::to_string(peak);
    if (std::abs(samples.front()) < kOnsetShare * peak * 0.5F) return "silent at its start";
    if (std::abs(samples.back()) > 0.01F) return "not faded at its end";
    return {};
}

}  // namespace velmora::tools
