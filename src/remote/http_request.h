#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

namespace velmora {

// One HTTP/1.x request as the remote's front read it: the request line, the header fields
// (names in lower case, values without the spaces around them, in the order sent) and the
// body, at most the front's limit. Any thread.
struct HttpRequest {
    QByteArray method;
    QByteArray target;  // origin form: "/api/state?x=1"
    int minorVersion = 1;
    QList<QPair<QByteArray, QByteArray>> fields;
    QByteArray body;
    // Some line of the head ended in a line feed alone, which the WebSocket side does not read.
    bool bareLineFeeds = false;
    bool chunked = false;
    qint64 contentLength = 0;

    // The first value of the field `lowerName`; empty when absent.
    QByteArray field(QByteArrayView lowerName) const;
    int fieldCount(QByteArrayView lowerName) const;
    // Whether the comma-separated field `lowerName` lists `token` (case-insensitive).
    bool listsToken(QByteArrayView lowerName, QByteArrayView token) const;
    QByteArray path() const;
    QByteArray query() const;
    bool isHead() const { return method == "HEAD"; }
    // Whether the client wants the connection kept after the answer.
    bool keepsAlive() const;
};

}  // namespace velmora
