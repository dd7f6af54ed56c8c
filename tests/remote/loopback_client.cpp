#include "loopback_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace velmora::test {

std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

LoopbackClient::LoopbackClient(const std::string& from, std::uint16_t port, int timeoutMs,
                               int receiveBufferBytes) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) return;
    if (receiveBufferBytes > 0)
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return;
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0) {
        m_connected = true;
        return;
    }
    if (errno != EINPROGRESS) return;
    pollfd waiting{m_fd, POLLOUT, 0};
    if (::poll(&waiting, 1, timeoutMs) != 1) return;
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length);
    m_connected = error == 0;
}

LoopbackClient::~LoopbackClient() {
    close();
}

void LoopbackClient::close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_closed = true;
}

std::size_t LoopbackClient::sendSome(std::string_view bytes) {
    if (!connected() || m_closed || bytes.empty()) return 0;
    const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK) m_closed = true;
        return 0;
    }
    m_sentTotal += static_cast<std::uint64_t>(sent);
    return static_cast<std::size_t>(sent);
}

bool LoopbackClient::sendAll(std::string_view bytes, int timeoutMs) {
    const std::int64_t end = steadyMs() + timeoutMs;
    while (!bytes.empty()) {
        bytes.remove_prefix(sendSome(bytes));
        if (m_closed) return false;
        if (bytes.empty()) break;
        if (steadyMs() >= end) return false;
        wait(10, true);
    }
    return true;
}

bool LoopbackClient::receiveSome() {
    if (!connected() || m_closed) return false;
    char chunk[16384];
    for (;;) {
        const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (got > 0) {
            m_receivedTotal += static_cast<std::uint64_t>(got);
            const std::size_t room = kKeptBytes - std::min(kKeptBytes, m_received.size());
            m_received.append(chunk, std::min(room, static_cast<std::size_t>(got)));
            continue;
        }
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) m_closed = true;
        return !m_closed;
    }
}

void LoopbackClient::wait(int ms, bool forWriting) {
    if (!connected() || m_closed) return;
    pollfd waiting{m_fd, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
    ::poll(&waiting, 1, ms);
}

int LoopbackClient::firstStatus() const {
    if (m_received.size() < 12 || m_received.compare(0, 5, "HTTP/") != 0) return 0;
    return std::atoi(m_received.substr(9, 3).c_str());
}

int LoopbackClient::answerCount() const {
    int count = 0;
    for (std::size_t at = m_received.find("HTTP/1."); at != std::string::npos;
         at = m_received.find("HTTP/1.", at + 1))
        ++count;
    return count;
}

std::string webSocketOpening(std::uint16_t port, const std::string& extraHeaders,
                             const std::string& path) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
           extraHeaders + "\r\n";
}

std::string maskedTextFrame(std::string_view text) {
    // Short messages only: the token message and the API's commands.
    std::string frame;
    frame.push_back(static_cast<char>(0x81));
    frame.push_back(static_cast<char>(0x80 | text.size()));
    const char mask[4] = {0x12, 0x34, 0x56, 0x78};
    frame.append(mask, 4);
    for (std::size_t i = 0; i < text.size(); ++i)
        frame.push_back(static_cast<char>(text[i] ^ mask[i % 4]));
    return frame;
}

std::string firstServerText(const std::string& stream) {
    const std::size_t headerEnd = stream.find("\r\n\r\n");
    if (headerEnd == std::string::npos) return {};
    std::size_t at = headerEnd + 4;
    if (stream.size() < at + 2) return {};
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(stream[i]); };
    if ((byte(at) & 0x0F) != 0x1) return {};
    std::uint64_t length = byte(at + 1) & 0x7F;
    at += 2;
    if (length == 126) {
        if (stream.size() < at + 2) return {};
        length = (std::uint64_t{byte(at)} << 8) | byte(at + 1);
        at += 2;
    } else if (length == 127) {
        if (stream.size() < at + 8) return {};
        length = 0;
        for (int i = 0; i < 8; ++i) length = (length << 8) | byte(at + static_cast<std::size_t>(i));
        at += 8;
    }
    if (stream.size() < at + length) return {};
    return stream.substr(at, static_cast<std::size_t>(length));
}

}  // namespace velmora::test
