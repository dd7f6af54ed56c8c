#pragma once

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <vector>

namespace velmora::test {

// What a timing measurement prints: the spread of its values, and how far they stray from
// what was expected.
struct TimingStats {
    double median = 0;
    double mean = 0;
    double deviation = 0;
    double worst = 0;  // the largest distance from `reference`, or the largest magnitude
    double p99 = 0;    // of those distances

    static TimingStats of(std::vector<double> values, std::optional<double> reference = {}) {
        TimingStats stats;
        if (values.empty()) return stats;
        const auto count = static_cast<double>(values.size());
        stats.mean = std::accumulate(values.begin(), values.end(), 0.0) / count;
        double squares = 0;
        for (const double v : values) squares += (v - stats.mean) * (v - stats.mean);
        stats.deviation = std::sqrt(squares / count);
        std::vector<double> distances;
        for (const double v : values) distances.push_back(std::abs(v - reference.value_or(0.0)));
        std::sort(distances.begin(), distances.end());
        stats.worst = distances.back();
        stats.p99 = distances[std::min(distances.size() - 1, distances.size() * 99 / 100)];
        std::sort(values.begin(), values.end());
        stats.median = values[values.size() / 2];
        return stats;
    }
};

}  // namespace velmora::test
