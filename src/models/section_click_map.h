#pragma once

#include <vector>

#include "audio/click_map_section.h"
#include "models/metre.h"
#include "models/song_section.h"

namespace velmora {

// A song's map as the click plays it: each section's beats, groups and tempos, every beat
// divided as the song's `subdivision` divides it in that section's metre.
std::vector<ClickMapSection> clickMapSections(const std::vector<SongSection>& sections,
                                              Subdivision subdivision = Subdivision::none);

}  // namespace velmora
