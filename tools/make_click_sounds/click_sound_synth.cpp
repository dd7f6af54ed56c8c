#include "click_sound_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora::tools {
namespace {

// A sum of decaying partials under a short raised-cosine attack, ending in a fade so the last
// sample is silent.
struct Partial {
    double frequency;  // Hz
    double amplitude;  // relative
    double decayMs;    // time constant of the exponential decay
};

struct Recipe {
    const char* name;
    double lengthMs;
    double attackMs;
    double tailFadeMs;
    std::vector<Partial> partials;
};

// Peak level of every sound: 1 dB under full scale, so 16-bit rounding can never clip.
constexpr double kPeak = 0.891;

std::vector<float> render(const Recipe& recipe) {
    const auto length = static_cast<std::size_t>(recipe.lengthMs * kClickSampleRate / 1000.0);
    const double attack = recipe.attackMs * kClickSampleRate / 1000.0;
    const double tailFade = recipe.tailFadeMs * kClickSampleRate / 1000.0;
    std::vector<double> envelope(length);
    std::vector<double> signal(length);
    for (std::size_t i = 0; i < length; ++i) {
        const double n = static_cast<double>(i);
        double gate = 1.0;
        if (n < attack) gate = 0.5 - 0.5 * std::cos(std::numbers::pi * n / attack);
        const double fromEnd = static_cast<double>(length - 1 - i);
        if (fromEnd < tailFade) gate *= 0.5 - 0.5 * std::cos(std::numbers::pi * fromEnd / tailFade);
        envelope[i] = gate;
        const double t = n / kClickSampleRate;
        double sum = 0.0;
        for (const Partial& p : recipe.partials) {
            sum += p.amplitude * std::exp(-1000.0 * t / p.decayMs) *
                   std::sin(2.0 * std::numbers::pi * p.frequency * t);
        }
        signal[i] = gate * sum;
    }
    // Remove the DC the partials leave behind along the envelope's own shape, so the first and
    // last samples stay silent.
    double signalSum = 0.0;
    double envelopeSum = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        signalSum += signal[i];
        envelopeSum += envelope[i];
    }
    const double offset = envelopeSum > 0.0 ? signalSum / envelopeSum : 0.0;
    double peak = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        signal[i] -= offset * envelope[i];
        peak = std::max(peak, std::abs(signal[i]));
    }
    std::vector<float> out(length);
    for (std::size_t i = 0; i < length; ++i)
        out[i] = static_cast<float>(peak > 0.0 ? signal[i] * kPeak / peak : 0.0);
    return out;
}

}  // namespace

std::vector<ClickSound> synthesiseClickSounds() {
    // beep/deep: a pitched electronic click and its lower partner for the bar's first beat.
    // click/click_accent: a dry wooden tick from inharmonic partials, the accent pitched higher.
    const std::vector<Recipe> recipes{
        {"beep", 60.0, 0.5, 8.0, {{1760.0, 1.0, 14.0}, {3520.0, 0.15, 6.0}}},
        {"deep", 70.0, 0.5, 8.0, {{880.0, 1.0, 16.0}, {1760.0, 0.2, 7.0}}},
        {"click", 35.0, 0.3, 6.0, {{2100.0, 1.0, 5.0}, {3370.0, 0.6, 3.5}, {5210.0, 0.3, 2.0}}},
        {"click_accent",
         35.0,
         0.3,
         6.0,
         {{3300.0, 1.0, 5.0}, {5080.0, 0.7, 3.5}, {7630.0, 0.4, 2.0}}},
    };
    std::vector<ClickSound> sounds;
    for (const Recipe& recipe : recipes) sounds.push_back({recipe.name, render(recipe)});
    return sounds;
}

}  // namespace velmora::tools
