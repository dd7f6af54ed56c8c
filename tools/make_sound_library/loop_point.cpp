/*
 * Searches a periodic loop for the start where sound changes least, and rotates the loop to begin
 * there. steadiest() takes a band-power spectrum of each channel at every hop, treating the buffer
 * as a circle, then scores each position against the window that ends there. It only returns an
 * index; the buffer changes when that index is passed to rotate().
 */
#include "loop_point.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

#include "fft.h"

namespace velmora::soundlib {
namespace {

// Octave bands by bin of the window's transform: bins [4, 8) .. [1024, 2048), about 43 Hz to
// 22 kHz at 44.1 kHz.
constexpr std::size_t kFirstBandBin = 4;
// The top band ends at bin 4 << 9 = 2048, half of kWindow. A tenth band would read the mirrored
// upper half of the spectrum.
constexpr std::size_t kBands = 9;
// Bands this far below the loudest one hardly sound; their swings do not count.
constexpr double kBandFloor = 1e-4;  // -40 dB in power

using Colour = std::vector<double>;  // power per band

std::vector<double> hannWindow() {
    std::vector<double> window(LoopPoint::kWindow);
    for (std::size_t i = 0; i < window.size(); ++i) {
        window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                         static_cast<double>(window.size()));
    }
    return window;
}

// data is scratch space that must already hold kWindow values; each call overwrites it, which
// spares an allocation per window.
Colour colourAt(const std::vector<float>& x, std::size_t start, const Fft& fft,
                const std::vector<double>& window, std::vector<std::complex<double>>& data) {
    const std::size_t n = x.size();
    for (std::size_t i = 0; i < LoopPoint::kWindow; ++i) data[i] = x[(start + i) % n] * window[i];
    fft.forward(data);
    Colour colour(kBands, 0.0);
    for (std::size_t b = 0; b < kBands; ++b) {
        for (std::size_t k = kFirstBandBin << b; k < (kFirstBandBin << (b + 1)); ++k) {
            colour[b] += std::norm(data[k]);
        }
    }
    return colour;
}

// Adds the log ratio of total power to the mean log ratio of the bands, ignoring direction.
// Doubling the power in every band scores ln 2 + ln 2, about 1.39. The 1e-30 terms keep silence
// from dividing by zero, so two silent windows score 0.
double change(const Colour& before, const Colour& after) {
    double totalBefore = 0.0;
    double totalAfter = 0.0;
    for (std::size_t b = 0; b < kBands; ++b) {
        totalBefore += before[b];
        totalAfter += after[b];
    }
    const double floor = kBandFloor * std::max(*std::max_element(before.begin(), before.end()),
                                               *std::max_element(after.begin(), after.end()));
    double sum = std::abs(std::log((totalAfter + 1e-30) / (totalBefore + 1e-30)));
    for (std::size_t b = 0; b < kBands; ++b) {
        sum += std::abs(std::log((std::max(after[b], floor) + 1e-30) /
                                 (std::max(before[b], floor) + 1e-30))) /
               static_cast<double>(kBands);
    }
    return sum;
}

}  // namespace

std::size_t LoopPoint::steadiest(const StereoBuffer& buffer) {
    const std::size_t n = buffer.frames();
    if (n < 2 * kWindow) return 0;
    const Fft fft(kWindow);
    const std::vector<double> window = hannWindow();
    std::vector<std::complex<double>> data(kWindow);
    const std::size_t positions = n / kHop;
    const std::size_t windowHops = kWindow / kHop;
    std::vector<Colour> left;
    std::vector<Colour> right;
    for (std::size_t j = 0; j < positions; ++j) {
        left.push_back(colourAt(buffer.left, j * kHop, fft, window, data));
        right.push_back(colourAt(buffer.right, j * kHop, fft, window, data));
    }
    std::size_t best = 0;
    double bestChange = std::numeric_limits<double>::max();
    // At least eight positions exist here, so subtracting four hops after adding positions cannot
    // go below zero. With 16384 frames, j = 0 is paired with position 12, whose window covers the
    // last 4096 frames. Ties keep the earliest start.
    for (std::size_t j = 0; j < positions; ++j) {
        // The window that ends where this one starts.
        const std::size_t before = (j + positions - windowHops) % positions;
        const double c = change(left[before], left[j]) + change(right[before], right[j]);
        if (c < bestChange) {
            bestChange = c;
            best = j * kHop;
        }
    }
    return best;
}

// Both channels turn by the same shift, which keeps them aligned. The start wraps at the loop's
// length, and the lower bound of 1 avoids a remainder by zero on an empty buffer.
void LoopPoint::rotate(StereoBuffer& buffer, std::size_t start) {
    const auto shift =
        static_cast<std::ptrdiff_t>(start % std::max<std::size_t>(buffer.frames(), 1));
    std::rotate(buffer.left.begin(), buffer.left.begin() + shift, buffer.left.end());
    std::rotate(buffer.right.begin(), buffer.right.begin() + shift, buffer.right.end());
}

}  // namespace velmora::soundlib
