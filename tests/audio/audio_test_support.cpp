/*
 * Generates stereo test signals, measures tones in rendered audio and writes sound files. Buffers
 * are interleaved, so channel c of frame n sits at index 2 * n + c. The two measuring functions do
 * not check bounds: the buffer must hold at least 2 * (start + count) samples.
 */
#include "audio_test_support.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QFile>
#include <cmath>
#include <complex>
#include <numbers>

namespace velmora::test {

// The amplitude applies to each tone and the sum is not clipped: two tones at 0.6 can approach
// 1.2. Every tone starts at phase zero, so the first frame is silent.
DecodedAudio sineSound(const std::vector<double>& frequencies, double amplitude,
                       std::uint32_t frames, double rightScale) {
    DecodedAudio audio;
    audio.sampleRate = kRate;
    audio.samples.resize(2 * static_cast<std::size_t>(frames));
    for (std::uint32_t i = 0; i < frames; ++i) {
        double value = 0.0;
        for (double f : frequencies)
            value += amplitude * std::sin(2.0 * std::numbers::pi * f * i / kRate);
        audio.samples[2 * i] = static_cast<float>(value);
        audio.samples[2 * i + 1] = static_cast<float>(value * rightScale);
    }
    return audio;
}

DecodedAudio constantSound(float left, float right, std::uint32_t frames) {
    DecodedAudio audio;
    audio.sampleRate = kRate;
    audio.samples.resize(2 * static_cast<std::size_t>(frames));
    for (std::uint32_t i = 0; i < frames; ++i) {
        audio.samples[2 * i] = left;
        audio.samples[2 * i + 1] = right;
    }
    return audio;
}

double toneAmplitude(std::span<const float> x, int channel, std::size_t start, std::size_t count,
                     double frequency, double rate) {
    std::complex<double> sum;
    double weight = 0.0;
    for (std::size_t n = 0; n < count; ++n) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(n) /
                                              static_cast<double>(count));
        const double phase =
            2.0 * std::numbers::pi * frequency * static_cast<double>(start + n) / rate;
        sum += w * static_cast<double>(x[2 * (start + n) + static_cast<std::size_t>(channel)]) *
               std::complex<double>(std::cos(phase), -std::sin(phase));
        weight += w;
    }
    return 2.0 * std::abs(sum) / weight;
}

double residualDb(std::span<const float> x, int channel, std::size_t start, std::size_t count,
                  double frequency, double rate) {
    // Least squares on sin, cos and a constant.
    double ss = 0, sc = 0, cc = 0, s1 = 0, c1 = 0, n1 = 0, xs = 0, xc = 0, x1 = 0;
    // The first pass gathers the sums for the normal equations; the second, below, measures what
    // the fit leaves over.
    for (std::size_t n = 0; n < count; ++n) {
        const double phase =
            2.0 * std::numbers::pi * frequency * static_cast<double>(start + n) / rate;
        const double s = std::sin(phase), c = std::cos(phase);
        const double v = x[2 * (start + n) + static_cast<std::size_t>(channel)];
        ss += s * s;
        sc += s * c;
        cc += c * c;
        s1 += s;
        c1 += c;
        n1 += 1;
        xs += v * s;
        xc += v * c;
        x1 += v;
    }
    // Solve the 3x3 normal equations by Cramer's rule.
    const auto det3 = [](double a, double b, double c, double d, double e, double f, double g,
                         double h, double i) {
        return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    };
    // The determinant is zero when sine, cosine and constant are not independent, as at frequency
    // 0 or with fewer than three frames.
    const double det = det3(ss, sc, s1, sc, cc, c1, s1, c1, n1);
    const double a = det3(xs, sc, s1, xc, cc, c1, x1, c1, n1) / det;
    const double b = det3(ss, xs, s1, sc, xc, c1, s1, x1, n1) / det;
    const double d = det3(ss, sc, xs, sc, cc, xc, s1, c1, x1) / det;
    double residual = 0.0, fitted = 0.0;
    for (std::size_t n = 0; n < count; ++n) {
        const double phase =
            2.0 * std::numbers::pi * frequency * static_cast<double>(start + n) / rate;
        const double model = a * std::sin(phase) + b * std::cos(phase);
        const double v = x[2 * (start + n) + static_cast<std::size_t>(channel)];
        // The constant d is taken out of the residual but not counted in the fitted energy, so a
        // DC offset does not affect the result.
        residual += (v - model - d) * (v - model - d);
        fitted += model * model;
    }
    // Energies take the factor 10, while toDb takes 20 for amplitudes. A residual of one millionth
    // gives -60 dB.
    return 10.0 * std::log10(residual / fitted);
}

// A ratio of 10 gives 20 dB, 0.5 about -6 dB, and 0 minus infinity.
double toDb(double ratio) {
    return 20.0 * std::log10(ratio);
}

void writeSoundFile(const QString& path, std::span<const float> interleaved, int channels, int rate,
                    int format) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    // ASSERT returns from this helper alone; the calling test carries on.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // libsndfile's writef call counts frames, not samples. Samples that do not fill a last frame
    // are dropped: five samples in two channels make two frames.
    const sf_count_t frames = static_cast<sf_count_t>(interleaved.size()) / channels;
    // EXPECT rather than ASSERT, so the file is closed even after a short write.
    EXPECT_EQ(sf_writef_float(file, interleaved.data(), frames), frames);
    sf_close(file);
}

}  // namespace velmora::test
