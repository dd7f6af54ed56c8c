// A stand-in MIDI pedal for the end-to-end scenarios: a JACK client with one MIDI output port.
//   jack_midi_send CLIENT
// Reads lines from its input, each a message in hexadecimal bytes ("c0 01"). It waits until
// something listens to its port, sends the message at the next JACK cycle, and answers with
// the monotonic time (seconds, as Python's time.monotonic) of the hand-over, or "none".
#include <time.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "jack_midi_sender.h"

namespace {

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

constexpr auto kListenerWait = std::chrono::seconds(15);

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    velmora::test::JackMidiSender sender(argv[1]);
    if (!sender.ok()) {
        std::cerr << "no JACK server\n";
        return 1;
    }
    std::cout << "ready " << sender.portName() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::vector<std::uint8_t> bytes;
        unsigned value = 0;
        while (words >> std::hex >> value) bytes.push_back(static_cast<std::uint8_t>(value));
        const auto deadline = std::chrono::steady_clock::now() + kListenerWait;
        while (!sender.connected() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!sender.connected() || !sender.send(bytes)) {
            std::cout << "none" << std::endl;
            continue;
        }
        const double at = monotonicSeconds();
        std::printf("%.6f\n", at);
        std::fflush(stdout);
    }
    return 0;
}
