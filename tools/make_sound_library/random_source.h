#pragma once

#include <cstdint>

namespace velmora::soundlib {

// A small deterministic generator (splitmix64). The standard distributions are left aside on
// purpose: their output differs between standard libraries, and a seed must give the same
// library everywhere.
class RandomSource {
  public:
    explicit RandomSource(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    // A seed for an independent stream, derived from this seed and a label.
    static std::uint64_t derive(std::uint64_t seed, std::uint64_t label) {
        RandomSource mixer(seed ^ (label * 0xD1B54A32D192ED03ULL));
        return mixer.next();
    }

  private:
    std::uint64_t m_state;
};

}  // namespace velmora::soundlib
