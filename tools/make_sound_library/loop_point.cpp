#include "loop_point.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace velmora::soundlib {
namespace {

// Cumulative energy over two periods, so windows that wrap around are plain differences.
std::vector<double> cumulativeEnergy(const std::vector<float>& x) {
    const std::size_t n = x.size();
    std::vector<double> sum(2 * n + 1, 0.0);
    for (std::size_t i = 0; i < 2 * n; ++i) {
        const double v = x[i % n];
        sum[i + 1] = sum[i] + v * v;
    }
    return sum;
}

}  // namespace

std::size_t LoopPoint::steadiest(const StereoBuffer& buffer) {
    const std::size_t n = buffer.frames();
    if (n < 2 * kWindow) return 0;
    const auto left = cumulativeEnergy(buffer.left);
    const auto right = cumulativeEnergy(buffer.right);
    std::size_t best = 0;
    double bestChange = std::numeric_limits<double>::max();
    for (std::size_t start = 0; start < n; start += kHop) {
        // Windows [start - kWindow, start) and [start, start + kWindow); near the beginning
        // they are read one period later, where the sums cover them without wrapping.
        const std::size_t at = start >= kWindow ? start : start + n;
        double change = 0.0;
        for (const auto* sum : {&left, &right}) {
            const double before = (*sum)[at] - (*sum)[at - kWindow];
            const double after = (*sum)[at + kWindow] - (*sum)[at];
            change += std::abs(std::log((after + 1e-30) / (before + 1e-30)));
        }
        if (change < bestChange) {
            bestChange = change;
            best = start;
        }
    }
    return best;
}

void LoopPoint::rotate(StereoBuffer& buffer, std::size_t start) {
    const auto shift =
        static_cast<std::ptrdiff_t>(start % std::max<std::size_t>(buffer.frames(), 1));
    std::rotate(buffer.left.begin(), buffer.left.begin() + shift, buffer.left.end());
    std::rotate(buffer.right.begin(), buffer.right.begin() + shift, buffer.right.end());
}

}  // namespace velmora::soundlib
