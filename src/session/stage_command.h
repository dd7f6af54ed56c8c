#pragma once

#include <string>
#include <variant>

namespace velmora {

// The things a musician asks of the stage, whatever the input: a key, a control on screen, a
// MIDI pedal, the phone remote. Every input speaks these, so each behaves the same from any of
// them; each carries only its own fields.
namespace stage_command {

struct NextSong {
    friend bool operator==(const NextSong&, const NextSong&) = default;
};
struct PreviousSong {
    friend bool operator==(const PreviousSong&, const PreviousSong&) = default;
};
// The song at `index` (0 the first); nothing past the list's end.
struct SelectSong {
    int index = 0;
    friend bool operator==(const SelectSong&, const SelectSong&) = default;
};
struct ToggleClick {
    friend bool operator==(const ToggleClick&, const ToggleClick&) = default;
};
struct StartClick {
    friend bool operator==(const StartClick&, const StartClick&) = default;
};
struct StopClick {
    friend bool operator==(const StopClick&, const StopClick&) = default;
};
struct StopAll {
    friend bool operator==(const StopAll&, const StopAll&) = default;
};
// A song armed for the bar line is taken back, the music playing on; with none armed,
// everything stops.
struct TakeBackOrStopAll {
    friend bool operator==(const TakeBackOrStopAll&, const TakeBackOrStopAll&) = default;
};
struct Tap {
    friend bool operator==(const Tap&, const Tap&) = default;
};
// Beats per minute, brought into the tempo range.
struct SetTempo {
    int bpm = 120;
    friend bool operator==(const SetTempo&, const SetTempo&) = default;
};
// The pad key `noteId` starts, or stops when it is the one sounding.
struct TogglePad {
    std::string noteId;
    friend bool operator==(const TogglePad&, const TogglePad&) = default;
};
// A song with a click map: on to the next section, or back to bar 1 of the current one, on the
// next bar line. Nothing for a song without a map, or while the click is off.
struct NextSection {
    friend bool operator==(const NextSection&, const NextSection&) = default;
};
struct RestartSection {
    friend bool operator==(const RestartSection&, const RestartSection&) = default;
};
enum class Fader { pad, click, master };
// A fader to `percent`, brought into 0..100.
struct SetFader {
    Fader fader = Fader::master;
    int percent = 0;
    friend bool operator==(const SetFader&, const SetFader&) = default;
};

}  // namespace stage_command

using StageCommand =
    std::variant<stage_command::NextSong, stage_command::PreviousSong, stage_command::SelectSong,
                 stage_command::ToggleClick, stage_command::StartClick, stage_command::StopClick,
                 stage_command::StopAll, stage_command::TakeBackOrStopAll, stage_command::Tap,
                 stage_command::SetTempo, stage_command::TogglePad, stage_command::SetFader,
                 stage_command::NextSection, stage_command::RestartSection>;

}  // namespace velmora
