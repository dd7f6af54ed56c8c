#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>

namespace velmora {

// One answer of the remote's front, written as HTTP/1.1. Every answer carries its length and
// the headers that keep it out of caches and sniffers and its link out of Referers; an answer
// to HEAD is written without its body. Any thread.
struct HttpResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    static HttpResponse json(int status, const QJsonObject& body);
    // {"error": why}
    static HttpResponse error(int status, const char* why);
    static QByteArray reasonPhrase(int status);

    // `close`: the connection ends after it.
    QByteArray serialized(bool headOnly, bool close) const;
};

}  // namespace velmora
