#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::test {

// What a hostile device on the stage network tries against the remote, each from loopback
// addresses of its own ("127.0.<attack>.<n>"), bounded in bytes and time. Each runs on the
// calling thread with plain sockets (LoopbackClient) while the server runs elsewhere, and says
// what the attacker saw. `port` is the server's on 127.0.0.1.
namespace attacks {

std::string addressOf(int attack, int n);

struct ConnectionSeen {
    std::uint64_t sent = 0;
    int status = 0;       // of the first answer, 0 for none
    bool closed = false;  // by the server, before the attacker let go
};

// `connections` POSTs from one address, each announcing `announced` bytes of body and sending
// up to `budget` of them within `ms`; then a short wait for an answer.
std::vector<ConnectionSeen> floodBodies(std::uint16_t port, int attack, int connections,
                                        std::uint64_t announced, std::uint64_t budget, int ms);
// One POST whose whole `bodyBytes` body is sent, then the connection held open for `holdMs`.
ConnectionSeen finishedBody(std::uint16_t port, int attack, std::uint64_t bodyBytes, int holdMs);
// One request whose header grows to `headerBytes` without ending, within `ms`.
ConnectionSeen endlessHeader(std::uint16_t port, int attack, std::uint64_t headerBytes, int ms);
// The length of each request of unreadPipeline.
constexpr std::uint64_t kPipelinedRequestBytes = 50;
// Requests sent back to back on one connection, up to `budget` bytes within `ms`, whose
// answers are never read.
ConnectionSeen unreadPipeline(std::uint16_t port, int attack, std::uint64_t budget, int ms);

struct SlotAttackSeen {
    int phones = 0;
    int phonesAdmitted = 0;
    int strangerOpens = 0;
    int strangersHeard = 0;  // strangers told anything past the handshake: should stay 0
    int longestPhoneWaitMs = 0;
};
// `strangers` addresses each keep `perStranger` WebSockets open that never show the token,
// opening one again as soon as one closes (at most `opensPerSecond` per address, under the
// rate limit); from `phoneStartMs` on, `phones` phones, each from its own address, open their
// live socket with the token (every other one in the header, the rest as the page does, as its
// first message, after loading the page) and count as admitted once they hear the state.
// Lasts `ms`.
SlotAttackSeen fillWebSocketSlots(std::uint16_t port, int attack, const std::string& token,
                                  int strangers, int perStranger, double opensPerSecond, int phones,
                                  int phoneStartMs, int ms);

struct HeldSeen {
    int idle = 0;        // opened, never sent anything
    int slowHeader = 0;  // one header line every `lineEveryMs`, never ending
    int keptAlive = 0;   // one complete request answered, then silent
};
// How many of each kind the server still holds after `ms`.
HeldSeen holdConnections(std::uint16_t port, int attack, const std::string& token, int idle,
                         int slowHeader, int keptAlive, int lineEveryMs, int ms);

// `perAddress` WebSocket openings that cannot succeed (an unsupported version), from each of
// `addresses` addresses, one after another; how many were answered at all.
int failHandshakes(std::uint16_t port, int attack, int addresses, int perAddress);

// `count` requests on one connection asking for a WebSocket without "Connection: Upgrade";
// how many were answered within `ms`.
int malformedUpgrades(std::uint16_t port, int attack, int count, int ms);

}  // namespace attacks
}  // namespace velmora::test
