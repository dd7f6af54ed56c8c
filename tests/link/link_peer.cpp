// Another device in the Link session, for the tests: a line on stdin, an answer on stdout.
//   tempo <bpm>   sets the session's tempo now; answers "ok"
//   state         answers "state <tempo> <beat> <micros>": the session's beat at that moment
//   peers         answers "peers <n>"
//   play / stop   starts or stops the session's transport now; answers "ok"
//   playing       answers "playing <0|1>"
#include <ableton/Link.hpp>

#include <iostream>
#include <sstream>
#include <string>

int main() {
    ableton::Link link(120.0);
    link.enableStartStopSync(true);
    link.enable(true);
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "tempo") {
            double bpm = 0;
            words >> bpm;
            auto state = link.captureAppSessionState();
            state.setTempo(bpm, link.clock().micros());
            link.commitAppSessionState(state);
            std::cout << "ok" << std::endl;
        } else if (command == "state") {
            const auto now = link.clock().micros();
            const auto state = link.captureAppSessionState();
            std::cout.precision(17);
            std::cout << "state " << state.tempo() << ' ' << state.beatAtTime(now, 4.0) << ' '
                      << now.count() << std::endl;
        } else if (command == "play" || command == "stop") {
            auto state = link.captureAppSessionState();
            state.setIsPlaying(command == "play", link.clock().micros());
            link.commitAppSessionState(state);
            std::cout << "ok" << std::endl;
        } else if (command == "playing") {
            std::cout << "playing " << (link.captureAppSessionState().isPlaying() ? 1 : 0)
                      << std::endl;
        } else if (command == "peers") {
            std::cout << "peers " << link.numPeers() << std::endl;
        } else if (command == "quit") {
            break;
        }
    }
    return 0;
}
