#pragma once

#include <QByteArray>
#include <QList>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/click_generator_commands.h"

namespace velmora::test {

// The click generator as its users see it, with every command it is given written down as one
// line of text: the command's name and its arguments ("setTempo 97.5", "setRoute -1 0"), sounds
// named after the shipped click sound they are ("beep", "none" for no bytes). A test compares
// those lines, so when a command's form changes only this class changes with it.
//
// On its own it plays nothing and answers nextBarLines with `barLines`. Over an inner generator
// it carries every command on to it after writing it down, and passes its ticks on, so a test
// can count what a real click is told. UI thread, like the generator.
class RecordingClickGenerator final : public ClickGeneratorCommands {
  public:
    RecordingClickGenerator() = default;
    explicit RecordingClickGenerator(ClickGeneratorCommands& inner);

    // Every command but setPattern, in the order given.
    std::vector<std::string> commands;
    // setPattern apart, so that the lines of the other settings read the same whatever a
    // metre's division of the beat adds.
    std::vector<ClickPattern> patterns;
    // The name of the command that throws instead of being carried out ("*": every one), as a
    // device that went away makes the real generator fail.
    std::string failOn;
    std::optional<std::array<std::uint64_t, 2>> barLines;
    // Every level given with setLevel, in order (linear gain).
    std::vector<double> levels;

    // Every command given, patterns included.
    std::size_t commandCount() const { return commands.size() + patterns.size(); }
    // As if click `value` of the run had reached the listener.
    void sendTick(int value) { emit tick(value); }

    void initialize(const QByteArray& mainWav, const QByteArray& accentWav, double tempo,
                    double level, bool ticksOn, int beatsPerBar, int sampleRate) override;
    void play() override;
    void playAt(std::uint64_t frame) override;
    void stop() override;
    void restart(std::uint64_t frame, const ClickTrack::RunChange& change) override;
    void setTempo(double tempo) override;
    void shiftAt(std::uint64_t expected, std::int64_t shift) override;
    void setLevel(double level) override;
    void setRoute(double pan, int outputPair) override;
    void setBeatsPerBar(int beatsPerBar) override;
    void setPattern(const ClickPattern& pattern) override;
    void setSounds(const QByteArray& mainWav, const QByteArray& accentWav) override;
    void destroy() override;
    void changeAt(std::uint64_t frame, const ClickTrack::RunChange& change) override;
    void setCountIn(const QList<QByteArray>& words) override;
    // Not written down: it asks for nothing new, only for news sooner.
    void collectRendered() override;
    std::optional<std::array<std::uint64_t, 2>> nextBarLines() const override;

  private:
    // Throws for the command `failOn` names, else writes it down.
    void record(const std::string& name, const std::string& arguments = {});
    void throwIfFailing(const std::string& name) const;

    ClickGeneratorCommands* m_inner = nullptr;
};

}  // namespace velmora::test
