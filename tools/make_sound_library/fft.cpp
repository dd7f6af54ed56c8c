/*
 * Computes forward and inverse transforms in place from two tables prepared at construction: the
 * bit-reversed order and the twiddle factors. Both directions run the same routine, which reorders
 * the input and then combines blocks of doubling length. The transforms only read the tables, so
 * one object can serve many buffers, provided each has the size given to the constructor.
 */
#include "fft.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace velmora::soundlib {

Fft::Fft(std::size_t size) : m_size(size) {
    if (!isPowerOfTwo(size)) throw std::invalid_argument("FFT size must be a power of two");
    int bits = 0;
    while ((std::size_t{1} << bits) < size) ++bits;
    m_bitReversed.resize(size);
    for (std::size_t i = 0; i < size; ++i) {
        std::size_t reversed = 0;
        // Moves bit b to the mirrored place. For size 8 there are 3 bits, so index 6 (110) maps to
        // 3 (011) and index 1 to 4.
        for (int b = 0; b < bits; ++b) reversed |= ((i >> b) & 1U) << (bits - 1 - b);
        m_bitReversed[i] = reversed;
    }
    // Each twiddle is computed directly rather than by repeated multiplication, so long
    // transforms keep full double precision (loops of a million samples must stay in tune).
    m_twiddles.resize(size / 2);
    for (std::size_t k = 0; k < size / 2; ++k) {
        const double angle =
            -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(size);
        m_twiddles[k] = {std::cos(angle), std::sin(angle)};
    }
}

void Fft::forward(std::vector<std::complex<double>>& data) const {
    transform(data, false);
}

void Fft::inverse(std::vector<std::complex<double>>& data) const {
    transform(data, true);
}

void Fft::transform(std::vector<std::complex<double>>& data, bool inverse) const {
    if (data.size() != m_size) throw std::invalid_argument("FFT input has the wrong size");
    for (std::size_t i = 0; i < m_size; ++i) {
        // Reversal pairs indices up, so swapping only from the smaller one exchanges each pair
        // once; without the test the second visit would undo it.
        if (i < m_bitReversed[i]) std::swap(data[i], data[m_bitReversed[i]]);
    }
    // half is the length of the blocks already transformed; each pass joins two of them into one
    // of twice the length, until the whole buffer is one block.
    for (std::size_t half = 1; half < m_size; half *= 2) {
        // One table serves all passes by skipping entries. For size 8 and half 2 the stride is 2,
        // so j = 1 takes entry 2, which is -i.
        const std::size_t stride = m_size / (2 * half);
        for (std::size_t start = 0; start < m_size; start += 2 * half) {
            for (std::size_t j = 0; j < half; ++j) {
                std::complex<double> w = m_twiddles[j * stride];
                // The conjugate flips the sign of the exponent, which is all that sets the inverse
                // apart here.
                if (inverse) w = std::conj(w);
                // Spelled out: std::complex's operator* takes a slow NaN-checking path.
                const std::complex<double> b = data[start + j + half];
                const std::complex<double> odd{w.real() * b.real() - w.imag() * b.imag(),
                                               w.real() * b.imag() + w.imag() * b.real()};
                // The difference is stored first because the next line overwrites the even term it
                // needs.
                data[start + j + half] = data[start + j] - odd;
                data[start + j] += odd;
            }
        }
    }
}

}  // namespace velmora::soundlib
