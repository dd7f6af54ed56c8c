#pragma once

#include <string>

namespace velmora {

// Where the click is in a song's click map, as heard: the section (its index in the song's map
// and its name) and the bar within it, from 1, of its bars.
struct HeardSection {
    int index = 0;
    std::string name;
    int bar = 1;
    int bars = 1;
    int beatsPerBar = 4;

    friend bool operator==(const HeardSection&, const HeardSection&) = default;
};

}  // namespace velmora
