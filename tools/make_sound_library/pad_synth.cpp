#include "pad_synth.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "random_source.h"

namespace velmora::soundlib {
namespace {

using Spectrum = std::vector<std::complex<double>>;

constexpr double kLowestPartialHz = 20.0;
// Partials above this are dropped: the MP3 encoder cuts there anyway, and energy it would
// discard only costs bits at the loop's edges.
constexpr double kHighestPartialHz = 16000.0;
// A band narrower than this many bins would collapse onto one or two bins and its centre would
// then depend on where it falls between them.
constexpr double kNarrowestBandBins = 1.5;
// Gaussian bands are cut where they have fallen by about 80 dB.
constexpr double kBandReach = 3.0;

// Harmonic numbers whose pitch class is the voice's own or its fifth: never a third or seventh.
bool isOctaveOrFifthHarmonic(int h, bool octavesOnly) {
    int rest = h;
    while (rest % 2 == 0) rest /= 2;
    return rest == 1 || (!octavesOnly && rest == 3);
}

// The power of the two halves (mid and side) of one motion group, per positive-frequency bin.
// Contributions add as powers and every bin gets one random phase at the end, so where bands
// overlap they never cancel or reinforce by chance: the spectrum is exactly the one designed,
// and with it the balance point of every partial, which is what keeps each key in tune.
struct GroupPower {
    std::vector<double> mid;
    std::vector<double> side;
};

class BandWriter {
  public:
    BandWriter(GroupPower& group, double binHz) : m_group(group), m_binHz(binHz) {}

    // Adds a band whose total power equals that of a sine of `amplitude`, shaped by `profile`
    // (an amplitude per bin) over [firstBin, lastBin], split between mid and side by `width`.
    template <typename Profile>
    void add(std::size_t firstBin, std::size_t lastBin, double amplitude, double width,
             Profile profile) {
        const std::size_t last = std::min(lastBin, m_group.mid.size() - 1);
        if (firstBin < 1 || firstBin > last) return;
        double energy = 0.0;
        for (std::size_t k = firstBin; k <= last; ++k) energy += profile(k) * profile(k);
        if (energy <= 0.0) return;
        // A real sine of amplitude a is a/2 in one positive-frequency bin of the unscaled
        // inverse transform: power a^2/4, here spread over the band's bins.
        const double scale = amplitude * amplitude / 4.0 / energy;
        for (std::size_t k = firstBin; k <= last; ++k) {
            const double power = scale * profile(k) * profile(k);
            m_group.mid[k] += power * (1.0 - width / 2.0);
            m_group.side[k] += power * (width / 2.0);
        }
    }

    std::size_t binOf(double hz) const {
        return static_cast<std::size_t>(std::llround(hz / m_binHz));
    }
    double hzOf(std::size_t bin) const { return static_cast<double>(bin) * m_binHz; }
    double binHz() const { return m_binHz; }

  private:
    GroupPower& m_group;
    double m_binHz;
};

void addVoice(const PadVoice& voice, double rootHz, BandWriter& writer) {
    const double voiceHz = rootHz * std::pow(2.0, voice.semitones / 12.0);
    for (int h = 1; h <= voice.highestHarmonic; ++h) {
        if (!isOctaveOrFifthHarmonic(h, voice.octavesOnly)) continue;
        const double centreHz = voiceHz * h;
        if (centreHz < kLowestPartialHz || centreHz > kHighestPartialHz) continue;
        const double rolloff = 1.0 / std::sqrt(1.0 + std::pow(centreHz / voice.lowpassHz, 4.0));
        const double amplitude = voice.gain * std::pow(h, -voice.harmonicSlope) * rolloff;
        const double cents = voice.bandwidthCents * std::pow(h, voice.bandwidthGrowth);
        const double bandHz = std::max(centreHz * (std::pow(2.0, cents / 1200.0) - 1.0),
                                       kNarrowestBandBins * writer.binHz());
        const std::size_t first = writer.binOf(std::max(centreHz - kBandReach * bandHz, 0.0));
        const std::size_t last = writer.binOf(centreHz + kBandReach * bandHz);
        const double bandAmplitude = amplitude * std::sqrt(1.0 - voice.steadiness);
        writer.add(std::max<std::size_t>(first, 1), last, bandAmplitude, voice.width,
                   [&](std::size_t k) {
                       const double x = (writer.hzOf(k) - centreHz) / bandHz;
                       return std::exp(-x * x);
                   });
        // The steady part sits on the two bins around the centre, its power split so that
        // their balance point is the centre itself: in tune whatever the loop's bin spacing.
        const double position = centreHz / writer.binHz();
        const auto below = static_cast<std::size_t>(std::floor(position));
        const double above = position - static_cast<double>(below);
        writer.add(std::max<std::size_t>(below, 1), below + 1,
                   amplitude * std::sqrt(voice.steadiness), voice.width,
                   [&](std::size_t k) { return std::sqrt(k == below ? 1.0 - above : above); });
    }
}

void addNoise(const PadNoise& noise, BandWriter& writer) {
    const double logLow = std::log(noise.lowHz);
    const double logSpan = std::log(noise.highHz) - logLow;
    writer.add(std::max<std::size_t>(writer.binOf(noise.lowHz), 1), writer.binOf(noise.highHz),
               noise.level * std::sqrt(2.0), noise.width, [&](std::size_t k) {
                   const double hz = std::max(writer.hzOf(k), noise.lowHz);
                   const double position = (std::log(hz) - logLow) / logSpan;
                   // Smooth edges on a log scale, tilted down like breath rather than hiss.
                   return std::sin(std::numbers::pi * std::clamp(position, 0.0, 1.0)) /
                          std::sqrt(hz);
               });
}

double randomPhase(RandomSource& random) {
    return 2.0 * std::numbers::pi * random.uniform();
}

}  // namespace

double PadSynth::rootFrequency(const PadTimbre& timbre, int semitoneFromC) {
    // The upper half of the octave folds down so every key sits near the timbre's register.
    constexpr int kFirstFoldedKey = 6;
    const int offset = semitoneFromC < kFirstFoldedKey ? semitoneFromC : semitoneFromC - 12;
    const int midi = timbre.midiOfC + offset;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

StereoBuffer PadSynth::render(const PadTimbre& timbre, int semitoneFromC, std::uint64_t seed,
                              double targetRmsDb) const {
    const std::size_t n = m_fft.size();
    const double binHz = m_sampleRate / static_cast<double>(n);
    const double rootHz = rootFrequency(timbre, semitoneFromC);
    RandomSource random(seed);

    const std::size_t groups = std::max<std::size_t>(timbre.motions.size(), 1);
    std::vector<GroupPower> spectra(groups);
    for (auto& g : spectra) {
        g.mid.assign(n / 2, 0.0);
        g.side.assign(n / 2, 0.0);
    }
    auto groupOf = [&](int group) -> GroupPower& {
        return spectra[std::min<std::size_t>(static_cast<std::size_t>(std::max(group, 0)),
                                             groups - 1)];
    };
    for (const auto& voice : timbre.voices) {
        BandWriter writer(groupOf(voice.group), binHz);
        addVoice(voice, rootHz, writer);
    }
    for (const auto& noise : timbre.noises) {
        BandWriter writer(groupOf(noise.group), binHz);
        addNoise(noise, writer);
    }

    std::vector<double> left(n, 0.0);
    std::vector<double> right(n, 0.0);
    Spectrum packed(n);
    for (std::size_t g = 0; g < groups; ++g) {
        // Mid and side are both real, so one complex transform of mid + i*side yields both.
        const auto& midPower = spectra[g].mid;
        const auto& sidePower = spectra[g].side;
        const std::complex<double> i(0.0, 1.0);
        packed[0] = {};
        packed[n / 2] = {};
        for (std::size_t k = 1; k < n / 2; ++k) {
            const auto mid = std::polar(std::sqrt(midPower[k]), randomPhase(random));
            const auto side = std::polar(std::sqrt(sidePower[k]), randomPhase(random));
            packed[k] = mid + i * side;
            packed[n - k] = std::conj(mid) + i * std::conj(side);
        }
        m_fft.inverse(packed);

        const PadMotion motion = g < timbre.motions.size() ? timbre.motions[g] : PadMotion{};
        const double cycle = 2.0 * std::numbers::pi * motion.cyclesPerLoop / static_cast<double>(n);
        for (std::size_t t = 0; t < n; ++t) {
            const double angle = cycle * static_cast<double>(t) + motion.phase;
            const double swell = 1.0 + motion.swellDepth * std::sin(angle);
            // The drift runs a quarter cycle behind the swell so the image moves as it grows.
            const double pan = motion.panDepth * std::cos(angle);
            const double m = packed[t].real();
            const double s = packed[t].imag();
            left[t] += swell * (1.0 + pan) * (m + s);
            right[t] += swell * (1.0 - pan) * (m - s);
        }
    }

    double energy = 0.0;
    for (std::size_t t = 0; t < n; ++t) energy += left[t] * left[t] + right[t] * right[t];
    const double rms = std::sqrt(energy / (2.0 * static_cast<double>(n)));
    const double gain = rms > 0.0 ? std::pow(10.0, targetRmsDb / 20.0) / rms : 0.0;

    StereoBuffer out;
    out.left.resize(n);
    out.right.resize(n);
    for (std::size_t t = 0; t < n; ++t) {
        out.left[t] = static_cast<float>(left[t] * gain);
        out.right[t] = static_cast<float>(right[t] * gain);
    }
    return out;
}

}  // namespace velmora::soundlib
