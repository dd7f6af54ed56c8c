/*
 * Builds the remote's answers and writes them out as HTTP/1.1 bytes. error() wraps its reason
 * through json(), and serialized() puts status line, headers and body into one array whose end a
 * client finds by Content-Length.
 */
#include "remote/http_response.h"

#include <QJsonDocument>

namespace velmora {

HttpResponse HttpResponse::json(int status, const QJsonObject& body) {
    return {status, "application/json", QJsonDocument(body).toJson(QJsonDocument::Compact), {}};
}

HttpResponse HttpResponse::error(int status, const char* why) {
    // The reason is read as Latin-1, so its text has to stay within that range.
    return json(status, QJsonObject{{QStringLiteral("error"), QLatin1String(why)}});
}

QByteArray HttpResponse::reasonPhrase(int status) {
    switch (status) {
        case 101:
            return "Switching Protocols";
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 408:
            return "Request Timeout";
        case 413:
            return "Content Too Large";
        case 426:
            return "Upgrade Required";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Unknown";
    }
}

QByteArray HttpResponse::serialized(bool headOnly, bool close) const {
    QByteArray out;
    out.reserve(256 + (headOnly ? 0 : body.size()));
    out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    if (!contentType.isEmpty()) out += "Content-Type: " + contentType + "\r\n";
    // The length is the full body's even when headOnly leaves the body out, so HEAD reports what
    // GET would send. An empty body still gets a length of 0, which lets a kept-alive client find
    // the end of the answer.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // Nothing the remote sends is kept by a browser or a proxy, sniffed into another type, or
    // followed by a Referer carrying the page's link.
    out +=
        "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
        "Referrer-Policy: no-referrer\r\n";
    for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
    // The second line break is the blank line that ends the head, so no header can be added after
    // this point.
    out += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    if (!headOnly) out += body;
    return out;
}

}  // namespace velmora
