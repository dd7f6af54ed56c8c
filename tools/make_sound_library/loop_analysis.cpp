/*
 * Measures a stereo loop to tell whether its join from last frame to first stands out and whether
 * it is in tune, then turns missed goals into readable lines. measure() checks the input, runs the
 * seam tests on each channel, sums levels over both and takes pitch from a mono mix, all filling
 * one LoopMeasures. The seam has no absolute limit: its step, roughness, level and spectrum are
 * held against the same quantities inside the file, and goalFailures() makes that comparison. The
 * helpers rely on the minimum length that measure() enforces.
 */
#include "loop_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include "fft.h"

namespace velmora::soundlib {
namespace {

// A finite floor keeps level differences usable: two silent windows differ by 0 dB, where two
// minus infinities would give NaN.
constexpr double kSilenceDb = -200.0;
constexpr double kLowestBandHz = 40.0;
constexpr double kHighestBandHz = 16000.0;
constexpr int kBands = 24;
// Band levels far below the loudest band are noise floor; their swings mean nothing.
constexpr double kBandFloorDb = 60.0;
constexpr double kPitchLowHz = 30.0;
constexpr double kPitchHighHz = 5000.0;
constexpr double kRootSearchCents = 30.0;
// Has to divide kSpectrumWindow evenly: 4096 / 512 = 8 hops make exactly one window, so paired
// windows meet without gap or overlap.
constexpr std::size_t kPairHop = 512;

double toDb(double amplitude) {
    return amplitude > 0.0 ? std::max(20.0 * std::log10(amplitude), kSilenceDb) : kSilenceDb;
}

// Takes a copy because nth_element reorders it. An even count gives the upper middle value: {1, 2,
// 3, 4} yields 3.
double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::nth_element(values.begin(),
                     values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

double hann(std::size_t i, std::size_t n) {
    return 0.5 -
           0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
}

// The remainder of a negative number is negative in C++, so the size is added before a second
// remainder: with n = 8, i = -1 gives -1, then 7. This lets windows start before frame 0 and run
// across the seam.
std::size_t wrapIndex(std::ptrdiff_t i, std::size_t n) {
    const auto size = static_cast<std::ptrdiff_t>(n);
    return static_cast<std::size_t>(((i % size) + size) % size);
}

// Level and band levels of one window, for comparing neighbouring windows.
struct WindowProfile {
    double levelDb = 0.0;
    std::vector<double> bandDb;
};

class WindowProfiler {
  public:
    WindowProfiler(double sampleRate)
        : m_fft(LoopAnalysis::kSpectrumWindow), m_sampleRate(sampleRate) {
        // One more edge than bands, spaced by a constant ratio of 400^(1/24), about 1.28: the
        // first band runs from 40 to about 51 Hz and the last ends at 16 kHz.
        for (int b = 0; b <= kBands; ++b) {
            m_edges.push_back(kLowestBandHz *
                              std::pow(kHighestBandHz / kLowestBandHz, b / double(kBands)));
        }
    }

    WindowProfile profile(const std::vector<float>& x, std::ptrdiff_t start) const {
        const std::size_t w = LoopAnalysis::kSpectrumWindow;
        std::vector<std::complex<double>> data(w);
        double energy = 0.0;
        for (std::size_t i = 0; i < w; ++i) {
            const double v = x[wrapIndex(start + static_cast<std::ptrdiff_t>(i), x.size())];
            energy += v * v;
            data[i] = v * hann(i, w);
        }
        m_fft.forward(data);
        WindowProfile p;
        p.levelDb = toDb(std::sqrt(energy / static_cast<double>(w)));
        std::vector<double> power(kBands, 0.0);
        const double binHz = m_sampleRate / static_cast<double>(w);
        for (std::size_t k = 1; k < w / 2; ++k) {
            const double hz = static_cast<double>(k) * binHz;
            // upper_bound finds the first edge above hz, so one less is the band holding it. At
            // 44.1 kHz bin 3 (32 Hz) yields -1 and is dropped, bin 4 (43 Hz) lands in band 0, and
            // bins above 16 kHz yield 24 and are dropped too.
            const auto band =
                std::upper_bound(m_edges.begin(), m_edges.end(), hz) - m_edges.begin() - 1;
            if (band >= 0 && band < kBands)
                power[static_cast<std::size_t>(band)] += std::norm(data[k]);
        }
        // Not scaled for window size or weighting, so these levels mean something only when
        // compared between profiles.
        for (double bandPower : power) p.bandDb.push_back(toDb(std::sqrt(bandPower)));
        return p;
    }

    static double levelJump(const WindowProfile& a, const WindowProfile& b) {
        return std::abs(a.levelDb - b.levelDb);
    }

    // Both windows share one floor, taken from the louder of them. With the loudest band at 40 dB
    // it is -20 dB, so a band going from -50 to -30 dB counts as unchanged. A 12 dB change in one
    // band alone gives sqrt(144 / 24), about 2.4 dB.
    static double spectralJump(const WindowProfile& a, const WindowProfile& b) {
        const double loudest = std::max(*std::max_element(a.bandDb.begin(), a.bandDb.end()),
                                        *std::max_element(b.bandDb.begin(), b.bandDb.end()));
        const double floor = loudest - kBandFloorDb;
        double sum = 0.0;
        for (std::size_t i = 0; i < a.bandDb.size(); ++i) {
            const double d = std::max(a.bandDb[i], floor) - std::max(b.bandDb[i], floor);
            sum += d * d;
        }
        return std::sqrt(sum / static_cast<double>(a.bandDb.size()));
    }

  private:
    Fft m_fft;
    double m_sampleRate;
    std::vector<double> m_edges;
};

// RMS of the second difference over a short window: it passes clicks, which are broadband,
// and all but ignores the low partials a pad is made of, so it measures breaks, not loudness.
double roughness(const std::vector<float>& x, std::ptrdiff_t start) {
    double sum = 0.0;
    for (std::size_t i = 0; i < LoopAnalysis::kRoughnessWindow; ++i) {
        const auto at = start + static_cast<std::ptrdiff_t>(i);
        // Zero on a constant or a straight ramp. A lone sample of 1 among zeros contributes 1, -2,
        // 1, so the window's result is sqrt(6 / 128), about 0.22.
        const double curvature = double(x[wrapIndex(at + 1, x.size())]) -
                                 2.0 * x[wrapIndex(at, x.size())] + x[wrapIndex(at - 1, x.size())];
        sum += curvature * curvature;
    }
    return std::sqrt(sum / static_cast<double>(LoopAnalysis::kRoughnessWindow));
}

// Handles one channel and merges by maximum, so calling it for left and right on the same m leaves
// the worst channel in each field it fills. x must hold at least four spectrum windows, or the
// pair lists below stay empty and max_element has nothing to point at.
void measureSeam(const std::vector<float>& x, const WindowProfiler& profiler, LoopMeasures& m) {
    const std::size_t n = x.size();
    m.seamStep = std::max(m.seamStep, std::abs(double(x.front()) - x.back()));
    for (std::size_t i = 0; i + 1 < n; ++i) {
        m.largestInnerStep = std::max(m.largestInnerStep, std::abs(double(x[i + 1]) - x[i]));
    }

    // Short windows: the one centred on the seam against every one inside the file. Windows
    // touching either end are left out of the comparison: damage at the seam reaches into them
    // and would excuse itself.
    const auto rw = static_cast<std::ptrdiff_t>(LoopAnalysis::kRoughnessWindow);
    // Starts at -64, so the window takes the last 64 frames and the first 64.
    m.seamRoughness = std::max(m.seamRoughness, roughness(x, -rw / 2));
    std::vector<double> inner;
    for (std::ptrdiff_t s = rw; s + 2 * rw <= static_cast<std::ptrdiff_t>(n); s += rw) {
        inner.push_back(roughness(x, s));
    }
    m.largestInnerRoughness =
        std::max(m.largestInnerRoughness, *std::max_element(inner.begin(), inner.end()));
    m.medianInnerRoughness = std::max(m.medianInnerRoughness, median(inner));

    // Long windows: the pair meeting at the seam against neighbouring pairs inside, taken at a
    // fine hop so the seam, one draw of a random texture, is measured against many draws.
    const std::size_t sw = LoopAnalysis::kSpectrumWindow;
    const WindowProfile beforeSeam = profiler.profile(x, static_cast<std::ptrdiff_t>(n - sw));
    const WindowProfile afterSeam = profiler.profile(x, 0);
    m.seamLevelJumpDb =
        std::max(m.seamLevelJumpDb, WindowProfiler::levelJump(beforeSeam, afterSeam));
    m.seamSpectralJumpDb =
        std::max(m.seamSpectralJumpDb, WindowProfiler::spectralJump(beforeSeam, afterSeam));
    std::vector<WindowProfile> windows;
    // Begins one window in and stops one window before the end, which keeps out the two windows
    // judged at the seam. At the minimum of 16384 frames, starts run from 4096 to 8192: 9 windows,
    // and so exactly one pair eight hops apart.
    for (std::size_t s = sw; s + 2 * sw <= n; s += kPairHop) {
        windows.push_back(profiler.profile(x, static_cast<std::ptrdiff_t>(s)));
    }
    constexpr std::size_t kPairDistance = LoopAnalysis::kSpectrumWindow / kPairHop;
    std::vector<double> levels;
    std::vector<double> spectra;
    for (std::size_t i = 0; i + kPairDistance < windows.size(); ++i) {
        levels.push_back(WindowProfiler::levelJump(windows[i], windows[i + kPairDistance]));
        spectra.push_back(WindowProfiler::spectralJump(windows[i], windows[i + kPairDistance]));
    }
    m.largestInnerLevelJumpDb =
        std::max(m.largestInnerLevelJumpDb, *std::max_element(levels.begin(), levels.end()));
    m.medianInnerLevelJumpDb = std::max(m.medianInnerLevelJumpDb, median(levels));
    m.largestInnerSpectralJumpDb =
        std::max(m.largestInnerSpectralJumpDb, *std::max_element(spectra.begin(), spectra.end()));
    m.medianInnerSpectralJumpDb = std::max(m.medianInnerSpectralJumpDb, median(spectra));
}

double midiOf(double hz) {
    return 69.0 + 12.0 * std::log2(hz / 440.0);
}
double hzOf(double midi) {
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

void measurePitch(const StereoBuffer& audio, double sampleRate, int keyPitchClass,
                  LoopMeasures& m) {
    const std::size_t n = audio.frames();
    // A loop's whole period, unwindowed, gives its exact line spectrum: every partial sits on
    // its own bins with no window smearing neighbours into each other. Other lengths are
    // windowed and zero-padded instead.
    const bool wholePeriod = Fft::isPowerOfTwo(n);
    std::size_t size = n;
    if (!wholePeriod) {
        // Finds the first power of two not below n, then doubles it: 20000 frames give 32768, then
        // 65536. The padding sets the bins closer together.
        size = 2;
        while (size < n) size *= 2;
        size *= 2;
    }
    const Fft fft(size);
    std::vector<std::complex<double>> data(size);
    for (std::size_t i = 0; i < n; ++i) {
        data[i] = 0.5 * (double(audio.left[i]) + audio.right[i]) * (wholePeriod ? 1.0 : hann(i, n));
    }
    fft.forward(data);
    const double binHz = sampleRate / static_cast<double>(size);
    std::vector<double> power(size / 2);
    for (std::size_t k = 0; k < size / 2; ++k) power[k] = std::norm(data[k]);

    std::vector<double> chroma(12, 0.0);
    double weighted = 0.0;
    double total = 0.0;
    for (std::size_t k = 1; k < size / 2; ++k) {
        const double hz = static_cast<double>(k) * binHz;
        if (hz >= 20.0 && hz <= kHighestBandHz) {
            weighted += hz * power[k];
            total += power[k];
        }
        if (hz < kPitchLowHz || hz > kPitchHighHz) continue;
        // Credits the bin to its nearest semitone and folds that into one octave: 440 Hz is 69,
        // and 69 % 12 = 9, the class of A.
        const auto pitch = static_cast<int>(std::lround(midiOf(hz)));
        chroma[static_cast<std::size_t>((pitch % 12 + 12) % 12)] += power[k];
    }
    m.centroidHz = total > 0.0 ? weighted / total : 0.0;
    m.strongestPitchClass =
        static_cast<int>(std::max_element(chroma.begin(), chroma.end()) - chroma.begin());

    // The key's partial with the most energy, then its power-weighted centre.
    const double reach = std::pow(2.0, kRootSearchCents / 1200.0);
    // Rounds inwards, so the bins lie within 30 cents of hz, a factor of about 1.0175. The range
    // can be empty at low pitches: with 16384 frames at 44.1 kHz, D at 36.7 Hz spans bins 13.4 to
    // 13.9, so first is 14, last is 13, and loops over it add nothing.
    auto binRange = [&](double hz) {
        return std::pair{
            static_cast<std::size_t>(std::ceil(hz / reach / binHz)),
            std::min(static_cast<std::size_t>(std::floor(hz * reach / binHz)), size / 2 - 1)};
    };
    double bestPower = -1.0;
    double bestHz = 0.0;
    // Tries the key in every octave within the pitch limits: for C, from 24 (32.7 Hz) to 108 (4186
    // Hz). On equal power the lower octave stays, since the comparison is strict.
    for (int midi = keyPitchClass; midi < 128; midi += 12) {
        const double hz = hzOf(midi);
        if (hz < kPitchLowHz || hz > kPitchHighHz) continue;
        const auto [first, last] = binRange(hz);
        double sum = 0.0;
        for (std::size_t k = first; k <= last; ++k) sum += power[k];
        if (sum > bestPower) {
            bestPower = sum;
            bestHz = hz;
        }
    }
    // Without power near any octave of the key, rootHz and rootCents stay as they were, and the
    // division by powerSum below is avoided.
    if (bestPower <= 0.0) return;
    const auto [first, last] = binRange(bestHz);
    double centreSum = 0.0;
    double powerSum = 0.0;
    for (std::size_t k = first; k <= last; ++k) {
        centreSum += static_cast<double>(k) * binHz * power[k];
        powerSum += power[k];
    }
    m.rootHz = centreSum / powerSum;
    // Positive when sharp. A centre of 440.5 Hz against 440 gives about 2 cents, within
    // kMaxRootCents; 441 Hz gives about 3.9 and misses it.
    m.rootCents = 1200.0 * std::log2(m.rootHz / bestHz);
}

}  // namespace

LoopMeasures LoopAnalysis::measure(const StereoBuffer& audio, double sampleRate,
                                   int keyPitchClass) {
    if (audio.frames() < 4 * kSpectrumWindow || audio.right.size() != audio.frames()) {
        throw std::invalid_argument("a loop must be stereo and at least four windows long");
    }
    LoopMeasures m;
    m.frames = audio.frames();
    const WindowProfiler profiler(sampleRate);
    double energy = 0.0;
    double peak = 0.0;
    double dc = 0.0;
    double cross = 0.0;
    double leftEnergy = 0.0;
    double rightEnergy = 0.0;
    for (const auto* channel : {&audio.left, &audio.right}) {
        measureSeam(*channel, profiler, m);
        double sum = 0.0;
        for (float v : *channel) {
            sum += v;
            energy += double(v) * v;
            peak = std::max(peak, std::abs(double(v)));
        }
        // The absolute value is taken per channel, so offsets of opposite sign on left and right
        // cannot cancel.
        dc = std::max(dc, std::abs(sum / static_cast<double>(m.frames)));
    }
    for (std::size_t i = 0; i < m.frames; ++i) {
        cross += double(audio.left[i]) * audio.right[i];
        leftEnergy += double(audio.left[i]) * audio.left[i];
        rightEnergy += double(audio.right[i]) * audio.right[i];
    }
    m.rmsDb = toDb(std::sqrt(energy / (2.0 * static_cast<double>(m.frames))));
    m.peakDb = toDb(peak);
    m.dcDb = toDb(dc);
    // A silent channel would make the divisor 0, so that case reports 1, the same as mono.
    m.stereoCorrelation =
        leftEnergy > 0.0 && rightEnergy > 0.0 ? cross / std::sqrt(leftEnergy * rightEnergy) : 1.0;
    measurePitch(audio, sampleRate, keyPitchClass, m);
    return m;
}

// Ties pass: a seam equal to the worst place inside is accepted. The medians, RMS level, centroid
// and stereo correlation are not judged here.
std::vector<std::string> LoopAnalysis::goalFailures(const LoopMeasures& m, int keyPitchClass) {
    std::vector<std::string> failures;
    auto fail = [&](auto&&... parts) {
        std::ostringstream line;
        (line << ... << parts);
        failures.push_back(line.str());
    };
    if (m.seamStep > m.largestInnerStep) {
        fail("seam step ", m.seamStep, " exceeds the largest inner step ", m.largestInnerStep);
    }
    if (m.seamRoughness > m.largestInnerRoughness) {
        fail("click at the seam: roughness ", m.seamRoughness, " above every inner window (",
             m.largestInnerRoughness, ")");
    }
    if (m.seamLevelJumpDb > m.largestInnerLevelJumpDb) {
        fail("level jumps ", m.seamLevelJumpDb, " dB at the seam, at most ",
             m.largestInnerLevelJumpDb, " dB inside");
    }
    if (m.seamSpectralJumpDb > m.largestInnerSpectralJumpDb) {
        fail("spectrum jumps ", m.seamSpectralJumpDb, " dB at the seam, at most ",
             m.largestInnerSpectralJumpDb, " dB inside");
    }
    if (m.strongestPitchClass != keyPitchClass) {
        fail("strongest pitch class is ", m.strongestPitchClass, ", not ", keyPitchClass);
    }
    // The negated comparison makes NaN a failure, where a plain > would let it through.
    if (!(std::abs(m.rootCents) <= kMaxRootCents)) {
        fail("root is ", m.rootCents, " cents from equal temperament");
    }
    if (m.peakDb > kMaxPeakDb) fail("peak ", m.peakDb, " dBFS above ", kMaxPeakDb, " dBFS");
    if (m.dcDb > kMaxDcDb) fail("DC offset ", m.dcDb, " dBFS above ", kMaxDcDb, " dBFS");
    return failures;
}

}  // namespace velmora::soundlib
