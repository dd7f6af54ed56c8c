// The bytes of one connection to the remote's HTTP front, as anyone on the stage network may
// send them: request lines, header fields, sized and chunked bodies, pipelined. The first byte
// says how many bytes arrive at a time. Read as the connection reads it, the stream must give
// the same requests (or the same refusal) however its bytes arrive, and nothing read may hold
// more than the limits or anything a header must not.
#include <QByteArray>
#include <QList>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "remote/http_request_reader.h"

namespace {

constexpr velmora::HttpRequestReader::Limits kLimits{8 * 1024, 512, 64};
// Enough to see a pipeline at work without spending the run on one input.
constexpr int kMostRequests = 32;

struct Outcome {
    QList<velmora::HttpRequest> requests;
    int status = 0;  // of the refusal that ended the stream, 0 for none
};

void require(bool holds) {
    if (!holds) std::abort();
}

bool isTokenChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
           QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

void check(const velmora::HttpRequest& request) {
    require(!request.method.isEmpty() && !request.target.isEmpty());
    require(request.target.startsWith('/') || request.target == "*");
    for (const char c : request.target) require(c > 0x20 && c < 0x7F);
    for (const auto& [name, value] : request.fields) {
        require(!name.isEmpty() && std::all_of(name.begin(), name.end(), isTokenChar));
        for (const char c : value) require(c != '\r' && c != '\n' && c != '\0');
        require(value == value.trimmed());
    }
    require(request.body.size() <= kLimits.maxBodyBytes);
    require(!request.chunked || request.contentLength == 0);
}

Outcome read(const QByteArray& stream, qsizetype step) {
    Outcome outcome;
    velmora::HttpRequestReader reader(kLimits);
    qsizetype at = 0;       // the first byte not yet taken
    qsizetype arrived = 0;  // what the connection has received
    const auto more = [&] {
        if (arrived == stream.size()) return false;
        arrived = std::min(stream.size(), arrived + step);
        return true;
    };
    const auto failed = [&] {
        outcome.status = reader.failureStatus();
        return outcome;
    };
    while (outcome.requests.size() < kMostRequests) {
        qsizetype head = 0;
        while (head == 0) {
            if (arrived > at) {
                head = reader.readHead(QByteArrayView(stream).sliced(at, arrived - at));
                if (reader.failed()) return failed();
                if (head > 0) break;
            }
            if (!more()) return outcome;
        }
        require(head <= kLimits.maxHeadBytes && head <= arrived - at);
        at += head;
        while (!reader.complete()) {
            if (at < arrived) {
                const qsizetype offered = arrived - at;
                const qsizetype taken = reader.readBody(QByteArrayView(stream).sliced(at, offered));
                require(taken >= 0 && taken <= offered);
                require(reader.heldBytes() <=
                        kLimits.maxBodyBytes + velmora::HttpRequestReader::kMaxTrailerBytes);
                at += taken;
                if (reader.failed()) return failed();
                // Short of its end, a body takes all it is given.
                require(reader.complete() || taken == offered);
                if (reader.complete()) break;
            }
            if (!more()) return outcome;
        }
        check(reader.request());
        outcome.requests.append(reader.request());
        reader.reset();
    }
    return outcome;
}

bool same(const velmora::HttpRequest& a, const velmora::HttpRequest& b) {
    return a.method == b.method && a.target == b.target && a.fields == b.fields &&
           a.body == b.body && a.minorVersion == b.minorVersion && a.chunked == b.chunked;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const qsizetype step = 1 + data[0] % 64;
    const QByteArray stream(reinterpret_cast<const char*>(data + 1),
                            static_cast<qsizetype>(size - 1));
    const Outcome piecewise = read(stream, step);
    const Outcome whole = read(stream, std::max<qsizetype>(1, stream.size()));
    for (const int status : {piecewise.status, whole.status})
        require(status == 0 || status == 400 || status == 413 || status == 431 || status == 501 ||
                status == 505);
    require(piecewise.status == whole.status);
    require(piecewise.requests.size() == whole.requests.size());
    for (qsizetype i = 0; i < whole.requests.size(); ++i)
        require(same(piecewise.requests[i], whole.requests[i]));
    return 0;
}
