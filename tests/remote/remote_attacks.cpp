#include "remote_attacks.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <memory>

#include "loopback_client.h"

namespace velmora::test::attacks {
namespace {

using Client = std::unique_ptr<LoopbackClient>;

std::string host(std::uint16_t port) {
    return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
}

// Waits up to `ms` until one of `clients` can be read (or written, with `forWriting`).
void waitAny(const std::vector<Client>& clients, int ms, bool forWriting) {
    std::vector<pollfd> waiting;
    for (const Client& client : clients)
        if (client && client->connected() && !client->closed())
            waiting.push_back(
                {client->descriptor(), static_cast<short>(POLLIN | (forWriting ? POLLOUT : 0)), 0});
    if (waiting.empty()) return;
    ::poll(waiting.data(), waiting.size(), ms);
}

ConnectionSeen seen(const LoopbackClient& client) {
    return {client.bytesSent(), client.firstStatus(), client.closed()};
}

// Sends `budget` bytes of `filler` after `head` on every client, reading what comes back, until
// each has sent its budget or been closed, or `ms` passed; then waits a little for answers.
void pour(std::vector<Client>& clients, const std::string& head, std::uint64_t budget, int ms) {
    const std::string filler(64 * 1024, 'x');
    for (Client& client : clients) client->sendAll(head, 1000);
    const std::int64_t end = steadyMs() + ms;
    for (;;) {
        bool pouring = false;
        for (Client& client : clients) {
            client->receiveSome();
            const std::uint64_t sent = client->bytesSent() - head.size();
            if (client->closed() || sent >= budget) continue;
            pouring = true;
            client->sendSome(std::string_view(filler).substr(
                0,
                static_cast<std::size_t>(std::min<std::uint64_t>(filler.size(), budget - sent))));
        }
        if (!pouring || steadyMs() >= end) break;
        waitAny(clients, 5, true);
    }
    const std::int64_t answersBy = steadyMs() + 500;
    while (steadyMs() < answersBy) {
        bool waiting = false;
        for (Client& client : clients) {
            client->receiveSome();
            waiting = waiting || (client->firstStatus() == 0 && !client->closed());
        }
        if (!waiting) break;
        waitAny(clients, 10, false);
    }
}

}  // namespace

std::string addressOf(int attack, int n) {
    return "127.0." + std::to_string(attack) + "." + std::to_string(n + 1);
}

std::vector<ConnectionSeen> floodBodies(std::uint16_t port, int attack, int connections,
                                        std::uint64_t announced, std::uint64_t budget, int ms) {
    std::vector<Client> clients;
    for (int i = 0; i < connections; ++i)
        clients.push_back(std::make_unique<LoopbackClient>(addressOf(attack, 0), port));
    const std::string head =
        "POST /api/command HTTP/1.1\r\n" + host(port) +
        "Content-Type: application/json\r\nContent-Length: " + std::to_string(announced) +
        "\r\n\r\n";
    pour(clients, head, budget, ms);
    std::vector<ConnectionSeen> result;
    for (const Client& client : clients) result.push_back(seen(*client));
    return result;
}

ConnectionSeen finishedBody(std::uint16_t port, int attack, std::uint64_t bodyBytes, int holdMs) {
    std::vector<Client> clients;
    clients.push_back(std::make_unique<LoopbackClient>(addressOf(attack, 0), port));
    const std::string head =
        "POST /api/command HTTP/1.1\r\n" + host(port) +
        "Content-Type: application/json\r\nContent-Length: " + std::to_string(bodyBytes) +
        "\r\n\r\n";
    pour(clients, head, bodyBytes, 10000);
    const std::int64_t end = steadyMs() + holdMs;
    while (steadyMs() < end && clients[0]->receiveSome()) clients[0]->wait(20);
    return seen(*clients[0]);
}

ConnectionSeen endlessHeader(std::uint16_t port, int attack, std::uint64_t headerBytes, int ms) {
    std::vector<Client> clients;
    clients.push_back(std::make_unique<LoopbackClient>(addressOf(attack, 0), port));
    pour(clients, "GET /api/state HTTP/1.1\r\n" + host(port) + "X-Filler: ", headerBytes, ms);
    return seen(*clients[0]);
}

ConnectionSeen unreadPipeline(std::uint16_t port, int attack, std::uint64_t budget, int ms) {
    // A small receive buffer: the answers pile up at the server instead of in this kernel.
    LoopbackClient client(addressOf(attack, 0), port, 2000, 4096);
    std::string burst;
    const std::string one = "GET /api/state HTTP/1.1\r\n" + host(port) + "\r\n";
    assert(one.size() == kPipelinedRequestBytes);
    while (burst.size() < 64 * 1024) burst += one;
    const std::int64_t end = steadyMs() + ms;
    std::size_t offset = 0;
    while (client.bytesSent() < budget && !client.closed() && steadyMs() < end) {
        const std::size_t taken = client.sendSome(std::string_view(burst).substr(offset));
        offset = (offset + taken) % burst.size();
        if (taken == 0) client.wait(5, true);
    }
    return seen(client);
}

SlotAttackSeen fillWebSocketSlots(std::uint16_t port, int attack, const std::string& token,
                                  int strangers, int perStranger, double opensPerSecond, int phones,
                                  int phoneStartMs, int ms) {
    struct Stranger {
        Client socket;
        std::int64_t nextOpenMs = 0;
    };
    struct Phone {
        Client socket;
        bool tokenSent = false;
        bool admitted = false;
        std::int64_t openedMs = 0;
    };
    SlotAttackSeen result;
    result.phones = phones;
    const std::int64_t start = steadyMs();
    const std::int64_t end = start + ms;
    const auto spacing = static_cast<std::int64_t>(1000.0 / opensPerSecond);
    std::vector<std::vector<Stranger>> crowd(static_cast<std::size_t>(strangers));
    std::vector<std::int64_t> lastOpen(static_cast<std::size_t>(strangers), start - spacing);
    std::vector<Phone> phoneSockets(static_cast<std::size_t>(phones));
    for (auto& slots : crowd) slots.resize(static_cast<std::size_t>(perStranger));
    const std::string opening = webSocketOpening(port);
    const std::string tokenMessage = "{\"token\":\"" + token + "\"}";
    while (steadyMs() < end) {
        const std::int64_t now = steadyMs();
        for (std::size_t s = 0; s < crowd.size(); ++s) {
            for (Stranger& stranger : crowd[s]) {
                if (stranger.socket && !stranger.socket->closed()) {
                    stranger.socket->receiveSome();
                    if (!firstServerText(stranger.socket->received()).empty())
                        ++result.strangersHeard;
                    if (!stranger.socket->closed()) continue;
                }
                if (now < lastOpen[s] + spacing) continue;
                lastOpen[s] = now;
                stranger.socket = std::make_unique<LoopbackClient>(
                    addressOf(attack, static_cast<int>(s)), port, 500);
                stranger.socket->sendAll(opening, 200);
                ++result.strangerOpens;
            }
        }
        // The phones come one every 100 ms once the crowd is in.
        for (std::size_t p = 0; p < phoneSockets.size(); ++p) {
            Phone& phone = phoneSockets[p];
            const std::int64_t due = start + phoneStartMs + static_cast<std::int64_t>(p) * 100;
            if (!phone.socket && now >= due) {
                const std::string from =
                    "127.1." + std::to_string(attack) + "." + std::to_string(p + 1);
                const bool inHeader = p % 2 == 0;
                if (!inHeader) {
                    // As the browser does: the page first, its link carrying the token.
                    LoopbackClient page(from, port, 2000);
                    page.sendAll("GET /?token=" + token + " HTTP/1.1\r\n" + host(port) + "\r\n",
                                 1000);
                    page.receiveUntil(
                        [](const std::string& got) { return got.find("</html>") != got.npos; },
                        2000);
                }
                phone.socket = std::make_unique<LoopbackClient>(from, port, 2000);
                phone.socket->sendAll(
                    webSocketOpening(port,
                                     inHeader ? "Authorization: Bearer " + token + "\r\n" : ""),
                    1000);
                phone.tokenSent = inHeader;
                phone.openedMs = now;
            }
            if (!phone.socket || phone.admitted) continue;
            phone.socket->receiveSome();
            const std::string& stream = phone.socket->received();
            if (!phone.tokenSent && stream.find("\r\n\r\n") != std::string::npos &&
                stream.compare(0, 12, "HTTP/1.1 101") == 0) {
                phone.socket->sendAll(maskedTextFrame(tokenMessage), 1000);
                phone.tokenSent = true;
            }
            if (firstServerText(stream).find("\"type\":\"state\"") != std::string::npos) {
                phone.admitted = true;
                ++result.phonesAdmitted;
                result.longestPhoneWaitMs = std::max(result.longestPhoneWaitMs,
                                                     static_cast<int>(steadyMs() - phone.openedMs));
            }
        }
        std::vector<pollfd> waiting;
        for (auto& slots : crowd)
            for (Stranger& stranger : slots)
                if (stranger.socket && !stranger.socket->closed())
                    waiting.push_back({stranger.socket->descriptor(), POLLIN, 0});
        for (Phone& phone : phoneSockets)
            if (phone.socket && !phone.socket->closed() && !phone.admitted)
                waiting.push_back({phone.socket->descriptor(), POLLIN, 0});
        ::poll(waiting.data(), waiting.size(), 5);
    }
    return result;
}

HeldSeen holdConnections(std::uint16_t port, int attack, const std::string& token, int idle,
                         int slowHeader, int keptAlive, int lineEveryMs, int ms) {
    std::vector<Client> idlers;
    std::vector<Client> slow;
    std::vector<Client> kept;
    for (int i = 0; i < idle; ++i)
        idlers.push_back(std::make_unique<LoopbackClient>(addressOf(attack, i % 4), port));
    for (int i = 0; i < slowHeader; ++i) {
        slow.push_back(std::make_unique<LoopbackClient>(addressOf(attack, 4 + i % 4), port));
        slow.back()->sendAll("GET /api/state HTTP/1.1\r\n" + host(port));
    }
    for (int i = 0; i < keptAlive; ++i) {
        kept.push_back(std::make_unique<LoopbackClient>(addressOf(attack, 8 + i % 4), port));
        kept.back()->sendAll("GET /api/state HTTP/1.1\r\n" + host(port) + "Authorization: Bearer " +
                             token + "\r\n\r\n");
    }
    const std::int64_t end = steadyMs() + ms;
    std::int64_t nextLine = steadyMs() + lineEveryMs;
    int line = 0;
    while (steadyMs() < end) {
        for (auto* group : {&idlers, &slow, &kept})
            for (Client& client : *group) client->receiveSome();
        if (steadyMs() >= nextLine) {
            nextLine += lineEveryMs;
            ++line;
            for (Client& client : slow)
                client->sendAll("X-Line-" + std::to_string(line) + ": still here\r\n", 100);
        }
        ::usleep(10000);
    }
    HeldSeen held;
    const auto open = [](const std::vector<Client>& group) {
        return static_cast<int>(std::count_if(group.begin(), group.end(), [](const Client& c) {
            c->receiveSome();
            return c->connected() && !c->closed();
        }));
    };
    held.idle = open(idlers);
    held.slowHeader = open(slow);
    held.keptAlive = open(kept);
    return held;
}

int failHandshakes(std::uint16_t port, int attack, int addresses, int perAddress) {
    int answered = 0;
    std::string opening = webSocketOpening(port);
    const std::string version = "Sec-WebSocket-Version: 13";
    opening.replace(opening.find(version), version.size(), "Sec-WebSocket-Version: 7");
    for (int i = 0; i < perAddress; ++i) {
        for (int a = 0; a < addresses; ++a) {
            LoopbackClient client(addressOf(attack, a), port, 1000);
            client.sendAll(opening, 500);
            client.receiveUntil([](const std::string& got) { return got.size() >= 12; }, 1000);
            answered += client.firstStatus() != 0 ? 1 : 0;
        }
    }
    return answered;
}

int malformedUpgrades(std::uint16_t port, int attack, int count, int ms) {
    LoopbackClient client(addressOf(attack, 0), port);
    std::string requests;
    for (int i = 0; i < count; ++i)
        requests += "GET /api/events HTTP/1.1\r\n" + host(port) + "Upgrade: websocket\r\n\r\n";
    client.sendAll(requests, ms);
    client.receiveUntil([&](const std::string&) { return client.answerCount() >= count; }, ms);
    return client.answerCount();
}

}  // namespace velmora::test::attacks
