/*
 * Runs a resonant low-pass, high-pass or band-pass over blocks of stereo frames. reset loads every
 * setting and clears the history; setAttribute changes one value and recomputes the coefficients
 * at once, except for a gliding frequency, which it leaves to process. There the frequency moves
 * in steps, and frames after the glide run with fixed coefficients. The history carries over
 * between blocks and coefficient changes.
 */
#include "biquad_resonant_filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora {
namespace {

// The glide recomputes coefficients every kGlideStepFrames; 30 steps of 32 frames is about
// 22 ms at 44.1 kHz, short enough to feel immediate and long enough not to click.
constexpr std::uint32_t kGlideStepFrames = 32;
constexpr std::uint32_t kGlideSteps = 30;
constexpr double kMaxFrequencyFraction = 0.49;

}  // namespace

void BiquadResonantFilter::reset(const FilterSettings& settings, double sampleRate) noexcept {
    m_sampleRate = sampleRate;
    m_type = static_cast<int>(settings.values[filter_attribute::kBiquadType]);
    m_frequency = m_targetFrequency = settings.values[filter_attribute::kBiquadFrequency];
    m_resonance = settings.values[filter_attribute::kBiquadResonance];
    m_glideStepsLeft = 0;
    m_framesLeftInStep = 0;
    m_history = {};
    updateCoefficients();
}

void BiquadResonantFilter::setAttribute(int attribute, float value, bool glide) noexcept {
    switch (attribute) {
        case filter_attribute::kBiquadType:
            m_type = static_cast<int>(value);
            break;
        case filter_attribute::kBiquadResonance:
            m_resonance = value;
            break;
        case filter_attribute::kBiquadFrequency:
            m_targetFrequency = value;
            if (glide && m_targetFrequency != m_frequency) {
                m_glideStepsLeft = kGlideSteps;
                // Zero makes the next process call take the first step before it filters a frame.
                m_framesLeftInStep = 0;
                // Equal ratios make the glide even in pitch: 200 to 1600 Hz gives 8^(1/30), about
                // 1.072 per step. A new target during a glide starts from the frequency reached so
                // far. Both frequencies must be above zero.
                m_glideRatio = std::pow(m_targetFrequency / m_frequency, 1.0 / kGlideSteps);
                return;
            }
            m_frequency = m_targetFrequency;
            m_glideStepsLeft = 0;
            break;
        default:
            return;
    }
    updateCoefficients();
}

void BiquadResonantFilter::updateCoefficients() noexcept {
    // Stays below half the sample rate, where sin(w0) falls to zero: at 44100 Hz the limit is
    // 21609 Hz. m_frequency itself keeps the unlimited value.
    const double frequency = std::min(m_frequency, kMaxFrequencyFraction * m_sampleRate);
    const double w0 = 2.0 * std::numbers::pi * frequency / m_sampleRate;
    const double cosW = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * m_resonance);
    const double a0 = 1.0 + alpha;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    switch (m_type) {
        case 1:  // high-pass
            b0 = (1.0 + cosW) / 2.0;
            b1 = -(1.0 + cosW);
            b2 = b0;
            break;
        case 2:  // band-pass, 0 dB at the centre
            b0 = alpha;
            b2 = -alpha;
            break;
        default:  // low-pass
            b0 = (1.0 - cosW) / 2.0;
            b1 = 1.0 - cosW;
            b2 = b0;
            break;
    }
    m_coefficients = {b0 / a0, b1 / a0, b2 / a0, -2.0 * cosW / a0, (1.0 - alpha) / a0};
}

void BiquadResonantFilter::process(StereoDouble* signal, std::uint32_t frames) noexcept {
    while (frames > 0 && m_glideStepsLeft > 0) {
        if (m_framesLeftInStep == 0) {
            --m_glideStepsLeft;
            // The last step takes the target itself, because repeated multiplication by a rounded
            // ratio can miss it slightly.
            m_frequency = m_glideStepsLeft == 0 ? m_targetFrequency : m_frequency * m_glideRatio;
            updateCoefficients();
            if (m_glideStepsLeft == 0) break;
            m_framesLeftInStep = kGlideStepFrames;
        }
        const std::uint32_t chunk = std::min(frames, m_framesLeftInStep);
        processBiquad(m_coefficients, m_history, signal, chunk);
        signal += chunk;
        frames -= chunk;
        m_framesLeftInStep -= chunk;
    }
    if (frames == 0) return;
    processBiquad(m_coefficients, m_history, signal, frames);
}

}  // namespace velmora
