#pragma once

#include <string>
#include <vector>

namespace velmora::soundlib {

// One sustained tone of a pad: a stack of partials over (key root + semitones), each partial a
// narrow band of random-phase sinusoids, so the tone breathes and chorus-drifts by itself.
struct PadVoice {
    double semitones = 0.0;        // above the key's root; negative goes below
    double gain = 1.0;             // linear amplitude of the voice's first harmonic
    double harmonicSlope = 1.0;    // harmonic h sounds at h^-slope
    int highestHarmonic = 8;       // only octave and fifth harmonics (1, 2, 3, 4, 6, 8, 12...)
    bool octavesOnly = false;      // a fifth's own fifth would be a ninth over the key
    double bandwidthCents = 12.0;  // width of the first harmonic's band; wider drifts faster
    double bandwidthGrowth = 0.5;  // harmonic h has a band bandwidthCents * h^growth wide
    double steadiness = 0.5;       // share of each partial's power held as a steady tone at
                                   // its centre; the rest drifts in the band around it
    double lowpassHz = 4000.0;     // corner of a 12 dB/octave roll-off on this voice's partials
    double width = 0.7;            // 0 = the same in both channels, 1 = unrelated left and right
    int group = 0;                 // which slow motion (PadMotion) moves this voice
};

// A band of noise, smooth-edged on a log-frequency scale, for breath and air.
struct PadNoise {
    double level = 0.0;  // RMS relative to a voice of gain 1
    double lowHz = 2000.0;
    double highHz = 12000.0;
    double width = 1.0;
    int group = 0;
};

// The slow motion of one group of voices. Every rate is a whole number of cycles per loop so the
// motion, like the partials, returns to its start exactly when the loop does.
struct PadMotion {
    int cyclesPerLoop = 1;
    double swellDepth = 0.0;  // 0..1, amplitude swell around 1
    double panDepth = 0.0;    // 0..1, slow left/right drift of the group
    double phase = 0.0;       // radians
};

struct PadTimbre {
    std::string folder;  // pad folder name in the library
    int midiOfC = 48;    // where the key C sounds; F# to B sound below it, so each timbre
                         // keeps its register whatever the key
    std::vector<PadVoice> voices;
    std::vector<PadNoise> noises;
    std::vector<PadMotion> motions;  // indexed by group
};

// The six timbres in catalogue order.
const std::vector<PadTimbre>& padTimbres();

}  // namespace velmora::soundlib
