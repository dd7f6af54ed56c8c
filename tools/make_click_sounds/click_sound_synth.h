#pragma once

#include <string>
#include <vector>

namespace velmora::tools {

// One synthesised click: mono samples in -1..1 at kSampleRate.
struct ClickSound {
    std::string name;  // asset name, written as <name>.wav
    std::vector<float> samples;
};

inline constexpr int kClickSampleRate = 44100;

// The four shipped click sounds, always the same samples for the same program.
std::vector<ClickSound> synthesiseClickSounds();

}  // namespace velmora::tools
