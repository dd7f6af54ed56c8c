#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "audio/heard_timeline.h"
#include "services/midi/midi_sink.h"

namespace velmora {

// A JACK MIDI output port of Velmora's own, connected to one destination port, that places each
// message on its frame within the JACK cycle instead of at the cycle's start: a clock pulse then
// keeps its spacing to the sample, not to the cycle (a few ms). Messages are taken kLead ahead of
// their moment through a lock-free queue; the JACK thread never locks or allocates.
class JackMidiSink final : public MidiSink {
  public:
    static constexpr std::chrono::milliseconds kLead{25};

    // nullptr when JACK is not there or the port cannot be made or connected.
    static std::unique_ptr<JackMidiSink> open(const std::string& destination);
    ~JackMidiSink() override;
    JackMidiSink(const JackMidiSink&) = delete;
    JackMidiSink& operator=(const JackMidiSink&) = delete;

    void send(Clock::time_point when, const std::uint8_t* bytes, std::size_t size,
              std::size_t lane) override;
    void cancel(std::size_t lane) noexcept override;
    Clock::duration lead() const override { return kLead; }
    bool stillConnected() const override;

  private:
    static constexpr std::size_t kLanes = 4;
    struct Event {
        std::int64_t dueNs = 0;
        std::uint32_t generation = 0;  // of its lane when handed over
        std::uint8_t lane = 0;
        std::uint8_t size = 0;
        std::array<std::uint8_t, 3> bytes{};
    };
    struct Jack;

    JackMidiSink();
    static int process(std::uint32_t frames, void* self);

    std::unique_ptr<Jack> m_jack;
    std::string m_destination;
    // The JACK thread's own: messages taken from the queue whose frame has not come yet.
    static constexpr std::size_t kWaiting = 1024;
    std::array<Event, kWaiting> m_waiting{};
    std::size_t m_waitingCount = 0;
    // Moved on by a cancel (the sending thread); the JACK thread drops events of an older one.
    std::array<std::atomic<std::uint32_t>, kLanes> m_generations{};
    // The JACK thread's own: when each cycle's frames go out, smoothed over the cycles' wake-ups.
    HeardTimeline m_cycles;
    std::uint64_t m_cycleCount = 0;
};

}  // namespace velmora
