#include "pad_timbre.h"

#include <numbers>

namespace velmora::soundlib {
namespace {

// MIDI numbers of the C at which each timbre's key C sounds.
constexpr int kC2 = 36;
constexpr int kC3 = 48;
constexpr int kC4 = 60;
constexpr int kC5 = 72;

PadVoice voice(double semitones, double gain, double slope, int highest, double bandwidthCents,
               double lowpassHz, double width, int group) {
    PadVoice v;
    v.semitones = semitones;
    v.gain = gain;
    v.harmonicSlope = slope;
    v.highestHarmonic = highest;
    v.bandwidthCents = bandwidthCents;
    v.lowpassHz = lowpassHz;
    v.width = width;
    v.group = group;
    // A voice on the fifth keeps to its octaves: its own fifth harmonic would be a ninth.
    const int pitchClass = (static_cast<int>(semitones) % 12 + 12) % 12;
    v.octavesOnly = pitchClass != 0;
    return v;
}

PadVoice grown(PadVoice v, double growth) {
    v.bandwidthGrowth = growth;
    return v;
}

PadVoice drifting(PadVoice v, double steadiness) {
    v.steadiness = steadiness;
    return v;
}

void holdSteady(PadTimbre& t, double steadiness) {
    for (auto& v : t.voices) v.steadiness = steadiness;
}

PadTimbre makeDefault() {
    // Balanced: a mid-register root with its fifth and octave, moderately bright, gently moving.
    PadTimbre t;
    t.folder = "Pad #0 Default";
    t.midiOfC = kC3;
    t.voices = {
        voice(-12, 0.35, 1.6, 4, 8, 800, 0.2, 0),
        voice(0, 1.00, 1.1, 12, 10, 2500, 0.5, 0),
        voice(7, 0.42, 1.4, 4, 12, 2500, 0.8, 1),
        voice(12, 0.50, 1.3, 8, 14, 3500, 0.9, 1),
    };
    t.motions = {{1, 0.15, 0.10, 0.0}, {2, 0.35, 0.25, 1.6}};
    return t;
}

PadTimbre makeAiryHigh() {
    // High register, flat harmonic slope and a breathing noise band for air; fully wide.
    PadTimbre t;
    t.folder = "Pad #1 Airy High";
    t.midiOfC = kC5;
    t.voices = {
        voice(-12, 0.45, 1.2, 6, 10, 2500, 0.5, 0),
        grown(voice(0, 1.00, 0.7, 16, 12, 9000, 0.8, 0), 0.9),
        voice(7, 0.40, 0.9, 8, 14, 9000, 1.0, 1),
        grown(voice(12, 0.55, 0.8, 8, 16, 12000, 1.0, 1), 1.0),
    };
    PadNoise breath;
    breath.level = 0.22;
    breath.lowHz = 1500;
    breath.highHz = 11000;
    breath.width = 1.0;
    breath.group = 2;
    t.noises = {breath};
    holdSteady(t, 0.3);
    t.motions = {{1, 0.15, 0.10, 0.0}, {2, 0.30, 0.30, 1.0}, {3, 0.55, 0.20, 2.0}};
    return t;
}

PadTimbre makeShimmer() {
    // A warm mid body under two wide, fast-drifting upper octaves that swell in turn.
    PadTimbre t;
    t.folder = "Pad #2 Shimmer";
    t.midiOfC = kC4;
    t.voices = {
        voice(0, 1.00, 1.2, 8, 10, 3000, 0.5, 0),
        voice(7, 0.35, 1.4, 4, 12, 3000, 0.7, 0),
        voice(12, 0.50, 1.0, 8, 14, 10000, 1.0, 1),
        drifting(grown(voice(24, 0.35, 0.9, 8, 12, 12000, 1.0, 1), 0.5), 0.2),
        drifting(grown(voice(31, 0.15, 1.0, 4, 14, 12000, 1.0, 2), 0.5), 0.2),
        drifting(grown(voice(36, 0.18, 0.8, 4, 16, 14000, 1.0, 2), 0.5), 0.2),
    };
    t.motions = {{1, 0.10, 0.10, 0.0}, {4, 0.45, 0.35, 0.5}, {6, 0.60, 0.50, 2.5}};
    return t;
}

PadTimbre makeFoundation() {
    // Low and deep: a strong fundamental two octaves down, kept nearly mono like a bass.
    PadTimbre t;
    t.folder = "Pad #3 Foundation";
    t.midiOfC = kC2;
    t.voices = {
        grown(voice(0, 1.00, 0.9, 6, 16, 900, 0.15, 0), 0.4),
        voice(7, 0.22, 1.4, 2, 14, 900, 0.3, 0),
        voice(12, 0.75, 1.2, 6, 12, 1200, 0.4, 0),
        voice(19, 0.30, 1.3, 4, 12, 1500, 0.6, 1),
        voice(24, 0.28, 1.4, 4, 12, 1800, 0.7, 1),
    };
    holdSteady(t, 0.6);
    t.motions = {{1, 0.12, 0.05, 0.0}, {2, 0.40, 0.25, 1.2}};
    return t;
}

PadTimbre makeValley() {
    // Dark and distant rather than deep: a mid-register root with only a trace of the octave
    // below, everything rolled off above 600 Hz, wide slow chorus and deep swells in turn.
    PadTimbre t;
    t.folder = "Pad #4 Valley";
    t.midiOfC = kC3;
    t.voices = {
        voice(-12, 0.20, 2.0, 2, 14, 300, 0.5, 0),
        voice(0, 1.00, 1.6, 8, 24, 550, 0.9, 0),
        voice(7, 0.50, 1.8, 4, 26, 600, 1.0, 1),
        voice(12, 0.45, 1.8, 4, 28, 650, 1.0, 1),
    };
    holdSteady(t, 0.35);
    t.motions = {{1, 0.20, 0.20, 0.0}, {1, 0.60, 0.50, std::numbers::pi}};
    return t;
}

PadTimbre makeFull() {
    // Wide and rich: four octaves of root and fifth, many harmonics, every layer moving apart.
    PadTimbre t;
    t.folder = "Pad #5 Full";
    t.midiOfC = kC3;
    t.voices = {
        voice(-12, 0.60, 1.2, 6, 12, 1200, 0.3, 0),
        grown(voice(0, 1.00, 0.95, 16, 12, 5000, 0.8, 0), 0.6),
        voice(7, 0.45, 1.0, 8, 14, 5000, 1.0, 1),
        voice(12, 0.60, 1.0, 12, 14, 6000, 1.0, 1),
        voice(19, 0.30, 1.0, 4, 16, 7000, 1.0, 2),
        voice(24, 0.35, 1.0, 8, 16, 8000, 1.0, 2),
    };
    PadNoise air;
    air.level = 0.05;
    air.lowHz = 3000;
    air.highHz = 12000;
    air.group = 2;
    t.noises = {air};
    holdSteady(t, 0.4);
    t.motions = {{1, 0.10, 0.10, 0.0}, {2, 0.30, 0.30, 2.0}, {3, 0.40, 0.40, 4.0}};
    return t;
}

}  // namespace

const std::vector<PadTimbre>& padTimbres() {
    static const std::vector<PadTimbre> timbres = {makeDefault(),    makeAiryHigh(), makeShimmer(),
                                                   makeFoundation(), makeValley(),   makeFull()};
    return timbres;
}

}  // namespace velmora::soundlib
