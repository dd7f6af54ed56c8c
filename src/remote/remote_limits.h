#pragma once

#include <QtGlobal>
#include <chrono>

#include "remote/remote_command_parser.h"

namespace velmora {

// What the remote lets each client hold and for how long, so that nobody on the stage network
// can take its memory or its connections from the phones that carry the token. Fixed sizes are
// in bytes, times in milliseconds; the defaults are the program's, tests shorten the times.
struct RemoteLimits {
    // The request line and header fields of one request, and its body.
    qsizetype maxHeadBytes = 8 * 1024;
    qsizetype maxBodyBytes = RemoteCommandParser::kMaxMessageBytes;
    // A connection is not read on while more than this of its answers waits to be sent: a
    // client that asks and never reads stops itself.
    qint64 maxUnsentBytes = 16 * 1024;
    // Connections in all, and from one address that has not shown the token, whatever they are
    // doing.
    int maxConnections = 64;
    int maxConnectionsPerAddress = 8;
    // Live sockets that have shown the token, and those from one address still waiting to.
    int maxAdmittedSockets = 32;
    int maxWaitingSocketsPerAddress = 4;
    // To send a whole request from its first byte (or from opening the connection).
    std::chrono::milliseconds requestTimeout{5000};
    // A kept-alive connection with nothing asked, or a client not reading its answers.
    std::chrono::milliseconds idleTimeout{30000};
    // A live socket must show the token within this.
    std::chrono::milliseconds authTimeout{3000};
    // After a refusal's answer has gone, for the client to read it before the connection is cut.
    std::chrono::milliseconds lingerTimeout{1000};
};

}  // namespace velmora
