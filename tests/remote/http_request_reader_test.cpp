// The remote's request reader as a connection drives it: the head looked at from the start of
// what has arrived, the body taken in pieces, whatever a client sends.
#include <gtest/gtest.h>

#include <algorithm>

#include "remote/http_request_reader.h"

namespace velmora::test {
namespace {

constexpr HttpRequestReader::Limits kLimits{8 * 1024, 512, 64};

struct Read {
    int status = 0;      // 0: a whole request; -1: still waiting for bytes
    qsizetype used = 0;  // bytes of the stream the request took
    HttpRequest request;
};

// Reads one request from `stream` as a socket would deliver it, `step` bytes at a time.
Read readFrom(const QByteArray& stream, qsizetype step) {
    HttpRequestReader reader(kLimits);
    Read read;
    qsizetype arrived = 0;
    qsizetype head = 0;
    while (!reader.headRead()) {
        arrived = std::min(stream.size(), arrived + step);
        head = reader.readHead(QByteArrayView(stream).first(arrived));
        if (reader.failed()) return {reader.failureStatus(), 0, {}};
        if (head == 0 && arrived == stream.size()) return {-1, 0, {}};
    }
    read.used = head;
    while (!reader.complete()) {
        const qsizetype piece = std::min(step, stream.size() - read.used);
        read.used += reader.readBody(QByteArrayView(stream).sliced(read.used, piece));
        if (reader.failed()) return {reader.failureStatus(), 0, {}};
        if (!reader.complete() && read.used == stream.size()) return {-1, 0, {}};
    }
    read.request = reader.request();
    return read;
}

QByteArray get(const QByteArray& fields = "Host: stage\r\n") {
    return "GET /api/state HTTP/1.1\r\n" + fields + "\r\n";
}

QByteArray post(const QByteArray& framing, const QByteArray& body) {
    return "POST /api/command HTTP/1.1\r\nHost: stage\r\n" + framing + "\r\n" + body;
}

TEST(HttpRequestReader, ReadsWhatClientsSendWhicheverWayTheBytesArrive) {
    struct Case {
        const char* what;
        QByteArray stream;
        QByteArray target;
        QByteArray body;
    };
    const std::vector<Case> table = {
        {"a plain GET", get(), "/api/state", ""},
        {"empty lines before it", "\r\n\r\n" + get(), "/api/state", ""},
        {"line feeds alone", "GET /a?b=1 HTTP/1.1\nHost: stage\n\n", "/a?b=1", ""},
        {"HTTP/1.0 without a Host", "GET / HTTP/1.0\r\n\r\n", "/", ""},
        {"a later 1.x", "GET / HTTP/1.7\r\nHost: s\r\n\r\n", "/", ""},
        {"the absolute form", "GET http://stage:8765/api/state HTTP/1.1\r\nHost: s\r\n\r\n",
         "/api/state", ""},
        {"a sized body", post("Content-Length: 5\r\n", "hello"), "/api/command", "hello"},
        {"a body of exactly the limit", post("Content-Length: 512\r\n", QByteArray(512, 'x')),
         "/api/command", QByteArray(512, 'x')},
        {"equal lengths twice", post("Content-Length: 2\r\nContent-Length: 2\r\n", "ok"),
         "/api/command", "ok"},
        {"chunks", post("Transfer-Encoding: chunked\r\n", "5\r\nhello\r\n1;x=y\r\n!\r\n0\r\n\r\n"),
         "/api/command", "hello!"},
        {"chunks with trailers and bare line feeds",
         post("Transfer-Encoding: Chunked\r\n", "A \n0123456789\n0\nX-Sum: 1\n\n"), "/api/command",
         "0123456789"},
        {"chunks up to the limit",
         post("Transfer-Encoding: chunked\r\n", "100\r\n" + QByteArray(256, 'a') + "\r\n100\r\n" +
                                                    QByteArray(256, 'b') + "\r\n0\r\n\r\n"),
         "/api/command", QByteArray(256, 'a') + QByteArray(256, 'b')},
        {"a head of exactly the limit",
         "GET / HTTP/1.1\r\nHost: s\r\nX-Pad: " + QByteArray(8192 - 36, 'p') + "\r\n\r\n", "/", ""},
    };
    for (const Case& row : table) {
        for (const qsizetype step : {qsizetype{1}, qsizetype{7}, row.stream.size()}) {
            // What follows the request is the next one's, and stays where it is.
            const Read read = readFrom(row.stream + "GET /next", step);
            ASSERT_EQ(read.status, 0) << row.what << ", " << step << " at a time";
            EXPECT_EQ(read.used, row.stream.size()) << row.what;
            EXPECT_EQ(read.request.target, row.target) << row.what;
            EXPECT_EQ(read.request.body, row.body) << row.what;
        }
    }
}

TEST(HttpRequestReader, RefusesWhatItCannotReadWithTheStatusToAnswer) {
    struct Case {
        const char* what;
        QByteArray stream;
        int status;
    };
    QByteArray manyFields = "GET / HTTP/1.1\r\nHost: s\r\n";
    for (int i = 0; i < 64; ++i) manyFields += "X-" + QByteArray::number(i) + ": 1\r\n";
    const std::vector<Case> table = {
        {"a head past the limit, never ending", "GET / HTTP/1.1\r\nX: " + QByteArray(9000, 'a'),
         431},
        {"a head one byte past the limit",
         "GET / HTTP/1.1\r\nHost: s\r\nX-Pad: " + QByteArray(8192 - 35, 'p') + "\r\n\r\n", 431},
        {"empty lines past the limit", QByteArray(9000, '\n'), 431},
        {"too many fields", manyFields + "\r\n", 431},
        {"a request line of two parts", "GET /\r\nHost: s\r\n\r\n", 400},
        {"two spaces", "GET  / HTTP/1.1\r\nHost: s\r\n\r\n", 400},
        {"a method that is no token", "G@T / HTTP/1.1\r\nHost: s\r\n\r\n", 400},
        {"a target that is no path", "GET api HTTP/1.1\r\nHost: s\r\n\r\n", 400},
        {"a control in the target", "GET /a\x01 HTTP/1.1\r\nHost: s\r\n\r\n", 400},
        {"no version", "GET / HTTP/one\r\nHost: s\r\n\r\n", 400},
        {"HTTP/2", "GET / HTTP/2.0\r\nHost: s\r\n\r\n", 505},
        {"a folded line", get("Host: s\r\n  folded\r\n"), 400},
        {"a space before the colon", get("Host : s\r\n"), 400},
        {"no colon", get("Host: s\r\nNoColon\r\n"), 400},
        {"a NUL in a value", get(QByteArray("Host: s\r\nX: a\0b\r\n", 17)), 400},
        {"a bare carriage return", get("Host: s\r\nX: a\rb\r\n"), 400},
        {"no Host in 1.1", get("X: 1\r\n"), 400},
        {"two Hosts", get("Host: a\r\nHost: b\r\n"), 400},
        {"a Host with a user", get("Host: me@stage\r\n"), 400},
        {"a length and chunks", post("Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", ""),
         400},
        {"another coding", post("Transfer-Encoding: gzip, chunked\r\n", ""), 501},
        {"chunks in 1.0", "POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
        {"a length that is no number", post("Content-Length: 5x\r\n", "hello"), 400},
        {"a negative length", post("Content-Length: -1\r\n", ""), 400},
        {"two lengths", post("Content-Length: 5\r\nContent-Length: 6\r\n", "hello!"), 400},
        {"a body past the limit", post("Content-Length: 513\r\n", ""), 413},
        {"a huge length", post("Content-Length: 99999999999999999999\r\n", ""), 400},
        {"a chunk past the limit", post("Transfer-Encoding: chunked\r\n", "201\r\n"), 413},
        {"chunks adding up past the limit",
         post("Transfer-Encoding: chunked\r\n",
              "200\r\n" + QByteArray(512, 'a') + "\r\n1\r\nb\r\n0\r\n\r\n"),
         413},
        {"a chunk size that overflows",
         post("Transfer-Encoding: chunked\r\n", "ffffffffffffffffff\r\n"), 413},
        {"a size line that is no number", post("Transfer-Encoding: chunked\r\n", "zz\r\n"), 400},
        {"an endless size line",
         post("Transfer-Encoding: chunked\r\n", QByteArray(200, '0') + "1\r\n"), 400},
        {"a chunk not ended by a line end",
         post("Transfer-Encoding: chunked\r\n", "2\r\nabX\r\n0\r\n\r\n"), 400},
        {"endless trailers",
         post("Transfer-Encoding: chunked\r\n", "0\r\nX: " + QByteArray(2000, 't') + "\r\n\r\n"),
         431},
    };
    for (const Case& row : table)
        for (const qsizetype step : {qsizetype{1}, qsizetype{13}, row.stream.size()})
            EXPECT_EQ(readFrom(row.stream, step).status, row.status)
                << row.what << ", " << step << " at a time";
}

TEST(HttpRequestReader, WaitsForTheRestOfARequestAndReadsTheNextAfterAReset) {
    EXPECT_EQ(readFrom("GET / HTTP/1.1\r\nHost: s\r\n", 4).status, -1);
    EXPECT_EQ(readFrom(post("Content-Length: 10\r\n", "12345"), 4).status, -1);
    EXPECT_EQ(readFrom(post("Transfer-Encoding: chunked\r\n", "5\r\nhello\r\n"), 4).status, -1);

    HttpRequestReader reader(kLimits);
    const QByteArray two = post("Content-Length: 2\r\n", "ab") + get("Host: t\r\n");
    const qsizetype head = reader.readHead(two);
    ASSERT_GT(head, 0);
    const qsizetype body = reader.readBody(QByteArrayView(two).sliced(head));
    ASSERT_TRUE(reader.complete());
    EXPECT_EQ(reader.request().body, "ab");
    EXPECT_TRUE(reader.request().keepsAlive());
    reader.reset();
    EXPECT_GT(reader.readHead(QByteArrayView(two).sliced(head + body)), 0);
    ASSERT_TRUE(reader.complete());
    EXPECT_EQ(reader.request().field("host"), "t");
    EXPECT_EQ(reader.request().method, "GET");
    EXPECT_TRUE(reader.request().body.isEmpty());
}

}  // namespace
}  // namespace velmora::test
