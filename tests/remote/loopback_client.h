#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::test {

// A TCP client on loopback from an address of its own (127.a.b.c) to 127.0.0.1, for the
// remote's attack tests: a plain non-blocking socket used from whatever thread calls it, so
// what it sends and keeps costs the process a fixed few kilobytes and none of it passes through
// Qt. What arrives is kept up to kKeptBytes and counted beyond.
class LoopbackClient {
  public:
    static constexpr std::size_t kKeptBytes = 1 << 20;

    // Connects within `timeoutMs`; `receiveBufferBytes` > 0 shrinks the kernel's receive
    // buffer first, so a client that never reads holds back the server's answers sooner.
    LoopbackClient(const std::string& from, std::uint16_t port, int timeoutMs = 2000,
                   int receiveBufferBytes = 0);
    ~LoopbackClient();
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    bool connected() const { return m_fd >= 0 && m_connected; }
    int descriptor() const { return m_fd; }
    // Nothing more can come: the server closed or reset the connection.
    bool closed() const { return m_closed; }
    // Sends what the socket takes now; how much it took (0 when full, or once closed).
    std::size_t sendSome(std::string_view bytes);
    // Sends all of `bytes` within `timeoutMs`; false if the socket would not take it.
    bool sendAll(std::string_view bytes, int timeoutMs = 2000);
    // Takes in what has arrived; false once the server has closed.
    bool receiveSome();
    // Waits up to `ms` for something to read (or room to write, with `forWriting`).
    void wait(int ms, bool forWriting = false);
    // Receives until `done(received())` holds, the server closes or `timeoutMs` passes.
    template <typename Done>
    bool receiveUntil(Done done, int timeoutMs);

    const std::string& received() const { return m_received; }
    std::uint64_t bytesReceived() const { return m_receivedTotal; }
    std::uint64_t bytesSent() const { return m_sentTotal; }
    // The status of the first answer ("HTTP/1.1 413 ..."), 0 before one arrived.
    int firstStatus() const;
    // How many answers (status lines) arrived, within the kept bytes.
    int answerCount() const;
    void close();

  private:
    int m_fd = -1;
    bool m_connected = false;
    bool m_closed = false;
    std::string m_received;
    std::uint64_t m_receivedTotal = 0;
    std::uint64_t m_sentTotal = 0;
};

// Steady milliseconds since an arbitrary start.
std::int64_t steadyMs();

template <typename Done>
bool LoopbackClient::receiveUntil(Done done, int timeoutMs) {
    const std::int64_t end = steadyMs() + timeoutMs;
    while (!done(m_received)) {
        if (!receiveSome()) return done(m_received);
        const std::int64_t left = end - steadyMs();
        if (left <= 0) return false;
        wait(static_cast<int>(left < 20 ? left : 20));
    }
    return true;
}

// The bytes of a WebSocket opening for `path`, with `extraHeaders` (each ending in CRLF).
std::string webSocketOpening(std::uint16_t port, const std::string& extraHeaders = {},
                             const std::string& path = "/api/events");
// A text frame as a client sends it (masked).
std::string maskedTextFrame(std::string_view text);
// The first complete text frame of `stream` past its HTTP answer; empty while none is whole.
std::string firstServerText(const std::string& stream);

}  // namespace velmora::test
