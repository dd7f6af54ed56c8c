/*
 * Blurs an alpha mask in place with one pass over the rows and a second over the columns, which
 * together equal a two-dimensional Gaussian. Both passes share one integer kernel and one scratch
 * buffer. The mask is not enlarged, so a caller that wants the blur to spread must first pad the
 * shape by extent().
 */
#include "widgets/kit/gaussian_blur.h"

#include <cmath>
#include <vector>

namespace velmora {
namespace {

constexpr qreal kInverseSqrt3 = 0.57735;
constexpr qreal kRadiusBias = 0.5;
constexpr qreal kExtentSigmas = 3.0;
constexpr int kWeightBits = 16;

// Integer weights summing to 1 << kWeightBits so a flat mask stays exactly flat.
std::vector<std::uint32_t> kernelFor(qreal sigma, int radius) {
    std::vector<double> weights(static_cast<std::size_t>(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const double w = std::exp(-(i * i) / (2.0 * sigma * sigma));
        weights[static_cast<std::size_t>(i + radius)] = w;
        sum += w;
    }
    std::vector<std::uint32_t> kernel(weights.size());
    std::uint32_t total = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        kernel[i] = static_cast<std::uint32_t>(std::lround(weights[i] / sum * (1 << kWeightBits)));
        total += kernel[i];
    }
    // Put the rounding remainder on the centre tap.
    const auto centre = static_cast<std::size_t>(radius);
    // Rounding can leave the total slightly off 65536 either way. With a total of 65538 the centre
    // loses 2; the unsigned arithmetic still gives the right result.
    kernel[centre] = kernel[centre] + (1u << kWeightBits) - total;
    return kernel;
}

// One pass along lines of `count` samples spaced `stride` apart; edges read as transparent.
void blurLine(uchar* line, int count, int stride, const std::vector<std::uint32_t>& kernel,
              int radius, std::vector<uchar>& scratch) {
    scratch.assign(static_cast<std::size_t>(count), 0);
    // The line is overwritten as it goes, so the sums must read from a copy of the original
    // samples.
    for (int i = 0; i < count; ++i) scratch[static_cast<std::size_t>(i)] = line[i * stride];
    for (int i = 0; i < count; ++i) {
        std::uint32_t acc = 0;
        // Taps beyond the ends are dropped without rescaling the rest, so the first sample uses
        // only k >= 0 and comes out fainter.
        const int from = std::max(-radius, -i);
        const int to = std::min(radius, count - 1 - i);
        for (int k = from; k <= to; ++k) {
            acc += kernel[static_cast<std::size_t>(k + radius)] *
                   scratch[static_cast<std::size_t>(i + k)];
        }
        // Adding half of 65536 before the shift rounds to nearest. The sum stays below 256 *
        // 65536, which fits 32 bits.
        line[i * stride] = static_cast<uchar>((acc + (1u << (kWeightBits - 1))) >> kWeightBits);
    }
}

}  // namespace

void GaussianBlur::blurAlpha(QImage& mask, qreal sigma) {
    if (sigma <= 0 || mask.isNull()) return;
    Q_ASSERT(mask.format() == QImage::Format_Alpha8);
    const int radius = extent(sigma);
    const auto kernel = kernelFor(sigma, radius);
    std::vector<uchar> scratch;
    const int width = mask.width();
    const int height = mask.height();
    // Image rows may be padded, so stepping down a column takes the bytes per line, not the width.
    const auto bytesPerLine = static_cast<int>(mask.bytesPerLine());
    for (int y = 0; y < height; ++y) blurLine(mask.scanLine(y), width, 1, kernel, radius, scratch);
    uchar* bits = mask.bits();
    for (int x = 0; x < width; ++x)
        blurLine(bits + x, height, bytesPerLine, kernel, radius, scratch);
}

qreal GaussianBlur::sigmaForRadius(qreal blurRadius) {
    // A radius of 10 gives 10 * 0.57735 + 0.5, about 6.27.
    return blurRadius > 0 ? blurRadius * kInverseSqrt3 + kRadiusBias : 0;
}

int GaussianBlur::extent(qreal sigma) {
    return sigma > 0 ? static_cast<int>(std::ceil(kExtentSigmas * sigma)) : 0;
}

}  // namespace velmora
