/*
 * Lookups over an already parsed request: header fields are searched by name, the target is split
 * at its first question mark, and persistence is decided from the version and the `connection`
 * field.
 */
#include "remote/http_request.h"

namespace velmora {

QByteArray HttpRequest::field(QByteArrayView lowerName) const {
    for (const auto& [name, value] : fields)
        if (name == lowerName) return value;
    return {};
}

int HttpRequest::fieldCount(QByteArrayView lowerName) const {
    int count = 0;
    for (const auto& [name, value] : fields) count += name == lowerName ? 1 : 0;
    return count;
}

bool HttpRequest::listsToken(QByteArrayView lowerName, QByteArrayView token) const {
    // Goes through every field of that name, so a list spread over repeated lines counts as one.
    for (const auto& [name, value] : fields) {
        if (name != lowerName) continue;
        for (const QByteArray& item : value.split(','))
            if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

QByteArray HttpRequest::path() const {
    const qsizetype question = target.indexOf('?');
    return question < 0 ? target : target.left(question);
}

QByteArray HttpRequest::query() const {
    const qsizetype question = target.indexOf('?');
    return question < 0 ? QByteArray() : target.mid(question + 1);
}

bool HttpRequest::keepsAlive() const {
    // `close` wins over `keep-alive`; without either, 1.1 stays open and 1.0 closes.
    if (listsToken("connection", "close")) return false;
    return minorVersion >= 1 || listsToken("connection", "keep-alive");
}

}  // namespace velmora
