#pragma once

#include <cstdint>
#include <type_traits>
#include <variant>

#include "audio/click_pattern.h"
#include "audio/click_schedule.h"
#include "audio/click_voices.h"

namespace velmora {

struct ClickSoundSet;
class ClickMapTimeline;

// The requests the click track's UI side sends its audio side, each with only what it carries.
// Values are within their ranges already; sound sets stay alive until the audio thread hands
// them back.
namespace click_command {

struct Initialize {
    const ClickSoundSet* sounds = nullptr;
    double tempo = 120;  // clicks per minute
    double level = 1.0;  // linear gain 0..1
    bool ticksOn = false;
    int beatsPerBar = 1;
};
// A run whose first click falls on `frame` (0, or a frame already rendered: at once).
struct Play {
    std::uint64_t frame = 0;
};
struct Stop {};
struct SetTempo {
    double tempo = 120;
};
struct SetLevel {
    double level = 1.0;
};
struct SetRoute {
    ClickVoices::Route route;
};
struct SetBeatsPerBar {
    int beatsPerBar = 1;
};
struct SetPattern {
    ClickPattern pattern;
};
struct SetSounds {
    const ClickSoundSet* sounds = nullptr;
};
struct SetCountIn {
    bool countsAloud = false;
};
struct Destroy {};
// The schedule's change, with the level and route the run takes on at its frame.
struct ChangeAt {
    ClickSchedule::Change change;
    double level = 1.0;
    ClickVoices::Route route;
};
// A run that starts over: the one running (if any) ends and a new one takes on the change's
// tempo, metre, pattern, level and route, its first click on the change's frame (0, or a frame
// already rendered: at once) as the change's beat of the bar. One command, so no block can hear
// the old run stopped and the new one not yet placed.
struct Restart {
    ClickSchedule::Change change;
    double level = 1.0;
    ClickVoices::Route route;
};
struct ShiftRun {
    std::uint64_t expectedBarLine = 0;
    std::int64_t shift = 0;  // frames
};

// A run that plays a song's click map (laid out by the UI thread, handed back once copied)
// from its first section, its first click on `frame` (0, or a frame already rendered: at once).
struct PlayMap {
    const ClickMapTimeline* map = nullptr;
    std::uint64_t frame = 0;
};
// On `frame` (a bar line) the run, plain or a map, gives way to `map` from its first section,
// at the level and on the route given. Without a run, nothing.
struct ChangeToMapAt {
    const ClickMapTimeline* map = nullptr;
    std::uint64_t frame = 0;
    double level = 1.0;
    ClickVoices::Route route;
};
// The map playing takes another course on its next bar line not yet rendered.
struct NextSection {};
struct RestartSection {};

}  // namespace click_command

using ClickCommand =
    std::variant<click_command::Initialize, click_command::Play, click_command::Stop,
                 click_command::SetTempo, click_command::SetLevel, click_command::SetRoute,
                 click_command::SetBeatsPerBar, click_command::SetPattern, click_command::SetSounds,
                 click_command::SetCountIn, click_command::Destroy, click_command::ChangeAt,
                 click_command::Restart, click_command::ShiftRun, click_command::PlayMap,
                 click_command::ChangeToMapAt, click_command::NextSection,
                 click_command::RestartSection>;

// Copied through a lock-free queue by the audio thread.
static_assert(std::is_trivially_copyable_v<ClickCommand>);

}  // namespace velmora
