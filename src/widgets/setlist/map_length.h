#pragma once

#include <QString>
#include <vector>

#include "models/song_section.h"

namespace velmora {

// How long a song's map lasts, as the click lays it out: each section's bars at its tempo, a
// gradual change integrated over its moving tempo, and a vamp played once (it repeats only as
// long as the musician holds it, which no one can know ahead). Zero without sections.
double mapLengthSeconds(const std::vector<SongSection>& sections);

// "3:42": whole minutes and the seconds rounded to the nearest; "1:02:05" from an hour on.
QString minutesAndSeconds(double seconds);

}  // namespace velmora
