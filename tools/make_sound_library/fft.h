#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace velmora::soundlib {

// In-place radix-2 complex FFT of one fixed power-of-two size. The tables are built once so a
// whole library of loops of one length reuses them. Not thread-safe to construct concurrently
// with use; const use from several threads is fine.
class Fft {
  public:
    // size: a power of two, at least 2.
    explicit Fft(std::size_t size);

    std::size_t size() const { return m_size; }

    // X[k] = sum x[n] e^{-2 pi i k n / N}.
    void forward(std::vector<std::complex<double>>& data) const;
    // x[n] = sum X[k] e^{+2 pi i k n / N}, without the 1/N factor.
    void inverse(std::vector<std::complex<double>>& data) const;

    static bool isPowerOfTwo(std::size_t n) { return n >= 2 && (n & (n - 1)) == 0; }

  private:
    void transform(std::vector<std::complex<double>>& data, bool inverse) const;

    std::size_t m_size;
    std::vector<std::size_t> m_bitReversed;
    std::vector<std::complex<double>> m_twiddles;  // e^{-2 pi i k / N}, k < N/2
};

}  // namespace velmora::soundlib
