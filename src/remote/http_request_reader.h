#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

#include "remote/http_request.h"

namespace velmora {

// Reads one HTTP/1.x request, within fixed limits, from bytes as they arrive: first the head
// (request line and header fields) from the start of what has arrived, without taking it, so
// a WebSocket opening can be handed on unread; then the body (a Content-Length, or chunked),
// taking only what belongs to it so the next request of the connection is left where it is.
// Whatever is sent, it keeps at most the body limit and one short line. A request it cannot
// read is failed with the status to answer: 400 (malformed), 413 (body too large), 431 (head
// or trailer too large), 501 (a transfer coding other than chunked), 505 (not HTTP/1.x).
// Any thread.
class HttpRequestReader {
  public:
    struct Limits {
        qsizetype maxHeadBytes = 8 * 1024;
        qsizetype maxBodyBytes = 512;
        int maxFields = 64;
    };
    // A chunk's size line or a trailer line; longer ones are refused.
    static constexpr qsizetype kMaxChunkLineBytes = 128;
    static constexpr qsizetype kMaxTrailerBytes = 1024;

    explicit HttpRequestReader(Limits limits);

    // The head at the start of `arrived` (what the connection holds, from the request's first
    // byte): 0 while it is not whole yet, else its length in bytes; failed() when it cannot be.
    qsizetype readHead(QByteArrayView arrived);
    // Once the head is read: takes what belongs to the body from the start of `bytes`; how many
    // bytes it took.
    qsizetype readBody(QByteArrayView bytes);

    bool headRead() const { return m_stage > Stage::head; }
    bool complete() const { return m_stage == Stage::complete; }
    bool failed() const { return m_status != 0; }
    int failureStatus() const { return m_status; }
    const HttpRequest& request() const { return m_request; }
    // The bytes it keeps now: the body so far and a part line.
    qsizetype heldBytes() const { return m_request.body.size() + m_line.size(); }
    // Ready for the connection's next request.
    void reset();

  private:
    enum class Stage { head, sizedBody, chunkSize, chunkData, chunkEnd, trailer, complete };

    bool readRequestLine(QByteArrayView line);
    bool readField(QByteArrayView line);
    void finishHead();
    qsizetype readChunked(QByteArrayView bytes);
    // A whole line of the chunked framing, without its line end, once `bytes` completes it.
    // `tooLong`: the status when the line outgrows `limit`.
    std::optional<QByteArray> takeLine(QByteArrayView bytes, qsizetype& taken, qsizetype limit,
                                       int tooLong);
    void chunkSizeLine(const QByteArray& line);
    qsizetype fail(int status);

    Limits m_limits;
    Stage m_stage = Stage::head;
    int m_status = 0;
    HttpRequest m_request;
    qint64 m_chunkLeft = 0;
    qsizetype m_trailerBytes = 0;
    QByteArray m_line;  // a part line of the chunked framing
};

}  // namespace velmora
