#pragma once

#include <string>

namespace velmora {

// One thing a musician asks of the stage, whatever the input: a key, a control on screen, a
// MIDI pedal. Every input speaks these, so each behaves the same from any of them.
struct StageCommand {
    enum class Kind {
        nextSong,
        previousSong,
        // The song at `number` (0 the first); nothing past the list's end.
        selectSong,
        toggleClick,
        startClick,
        stopClick,
        stopAll,
        // A song armed for the bar line is taken back, the music playing on; with none armed,
        // everything stops.
        takeBackOrStopAll,
        tap,
        // `number` beats per minute, brought into the tempo range.
        setTempo,
        // The pad key `key` (a note id) starts, or stops when it is the one sounding.
        togglePad,
        // The fader `fader` to `number` percent.
        setFader,
    };
    enum class Fader { pad, click, master };

    Kind kind;
    int number = 0;
    std::string key;
    Fader fader = Fader::master;

    static StageCommand of(Kind kind) { return {kind}; }
    static StageCommand selectSong(int index) { return {Kind::selectSong, index}; }
    static StageCommand setTempo(int bpm) { return {Kind::setTempo, bpm}; }
    static StageCommand togglePad(std::string noteId) {
        return {Kind::togglePad, 0, std::move(noteId)};
    }
    static StageCommand setFader(Fader which, int percent) {
        return {Kind::setFader, percent, {}, which};
    }
};

}  // namespace velmora
