/*
 * Parses one request in steps as its bytes come in. `readHead` rescans the head until it is whole,
 * and `finishHead` then picks the stage that says how the body is framed. From there `readBody`
 * either counts off a fixed length or runs the chunked stages, and returns how many bytes the
 * caller must drop. The first failure sticks in `m_status` and stops both readers until `reset`,
 * which is also needed before the next request.
 */
#include "remote/http_request_reader.h"

#include <algorithm>
#include <utility>

namespace velmora {
namespace {

constexpr int kBadRequest = 400;
constexpr int kTooLarge = 413;
constexpr int kHeadTooLarge = 431;
constexpr int kNotImplemented = 501;
constexpr int kVersionNotSupported = 505;

// The characters of a method or a field name (RFC 9110's tchar).
bool isTokenChar(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Strips spaces and tabs only, so other control characters stay in the value for `readField` to
// refuse.
QByteArrayView trimmedBlanks(QByteArrayView text) {
    while (!text.isEmpty() && isBlank(text.front())) text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back())) text.chop(1);
    return text;
}

// The origin form of a target; empty when it has none of the forms a server reads.
QByteArray originForm(QByteArrayView target) {
    if (target.startsWith('/') || target == "*") return target.toByteArray();
    for (const QByteArrayView scheme : {QByteArrayView("http://"), QByteArrayView("https://")}) {
        if (target.size() <= scheme.size() ||
            target.first(scheme.size()).compare(scheme, Qt::CaseInsensitive) != 0)
            continue;
        const qsizetype path = target.indexOf('/', scheme.size());
        return path < 0 ? QByteArray("/") : target.sliced(path).toByteArray();
    }
    return {};
}

}  // namespace

HttpRequestReader::HttpRequestReader(Limits limits) : m_limits(limits) {}

// Clears everything but the limits, the failure status included.
void HttpRequestReader::reset() {
    m_stage = Stage::head;
    m_status = 0;
    m_request = HttpRequest{};
    m_chunkLeft = 0;
    m_trailerBytes = 0;
    m_line.clear();
}

// Keeps the first status if called again. The 0 it returns means "no bytes" to `readHead` and
// turns into false in the line readers, so callers tell a failure from an unfinished head by
// `failed()`.
qsizetype HttpRequestReader::fail(int status) {
    if (m_status == 0) m_status = status;
    return 0;
}

qsizetype HttpRequestReader::readHead(QByteArrayView arrived) {
    if (m_stage != Stage::head || failed()) return 0;
    // Read again from the start each time: the head is never kept here, only looked at.
    m_request = HttpRequest{};
    // Nothing past the limit is looked at, so leading empty lines count towards the head's size
    // too.
    const QByteArrayView view = arrived.first(std::min(arrived.size(), m_limits.maxHeadBytes));
    qsizetype at = 0;
    // Empty lines before a request are left over from a client's previous one.
    while (at < view.size() &&
           (view[at] == '\n' || (view[at] == '\r' && at + 1 < view.size() && view[at + 1] == '\n')))
        at += view[at] == '\n' ? 1 : 2;
    bool requestLine = true;
    for (;;) {
        const qsizetype end = view.indexOf('\n', at);
        // Without a line end the head is unfinished, unless the limit is already reached and more
        // bytes could not help. Equality has to count: `HttpConnection` peeks at most
        // `maxHeadBytes`, so it never passes a longer view.
        if (end < 0) return arrived.size() >= m_limits.maxHeadBytes ? fail(kHeadTooLarge) : 0;
        QByteArrayView line = view.sliced(at, end - at);
        if (line.endsWith('\r'))
            line.chop(1);
        else
            m_request.bareLineFeeds = true;
        // One carriage return before the line feed was removed above; another left in the line is
        // refused.
        if (line.contains('\r')) return fail(kBadRequest);
        at = end + 1;
        if (requestLine) {
            if (!readRequestLine(line)) return 0;
            requestLine = false;
        } else if (line.isEmpty()) {
            finishHead();
            // The length runs from the start of `arrived`, any skipped empty lines included, so
            // the caller can drop exactly this many bytes.
            return failed() ? 0 : at;
        } else if (!readField(line)) {
            return 0;
        }
    }
}

bool HttpRequestReader::readRequestLine(QByteArrayView line) {
    const qsizetype first = line.indexOf(' ');
    const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
    // Exactly two spaces, and a method before the first. In "GET /a HTTP/1.1" they are at 3 and 6,
    // which leaves a target of 6 - 3 - 1 = 2 bytes.
    if (first <= 0 || second < 0 || line.indexOf(' ', second + 1) >= 0) return fail(kBadRequest);
    const QByteArrayView method = line.first(first);
    const QByteArrayView target = line.sliced(first + 1, second - first - 1);
    const QByteArrayView version = line.sliced(second + 1);
    if (!isToken(method) || target.isEmpty()) return fail(kBadRequest);
    for (const char c : target)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            return fail(kBadRequest);
    // The size test comes first and keeps the indexes 5 to 7 in range. A misshapen version gets
    // 400; a well-formed one with another major number, such as "HTTP/2.0", gets 505 below.
    if (version.size() != 8 || !version.startsWith("HTTP/") || !isDigit(version[5]) ||
        version[6] != '.' || !isDigit(version[7]))
        return fail(kBadRequest);
    if (version[5] != '1') return fail(kVersionNotSupported);
    m_request.method = method.toByteArray();
    m_request.target = originForm(target);
    if (m_request.target.isEmpty()) return fail(kBadRequest);
    // A later minor version of 1 is read as 1.1.
    m_request.minorVersion = version[7] == '0' ? 0 : 1;
    return true;
}

// Needs a line that is not empty, since it looks at the front character; `readHead` takes the
// empty line as the end of the head before calling this.
bool HttpRequestReader::readField(QByteArrayView line) {
    if (m_request.fields.size() >= m_limits.maxFields) return fail(kHeadTooLarge);
    // A line folded onto the previous one is obsolete and a way to smuggle a field past us.
    if (isBlank(line.front())) return fail(kBadRequest);
    const qsizetype colon = line.indexOf(':');
    // The name must touch its colon: a blank is no token character, so "Host : a" is refused.
    if (colon <= 0 || !isToken(line.first(colon))) return fail(kBadRequest);
    const QByteArrayView value = trimmedBlanks(line.sliced(colon + 1));
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7F) return fail(kBadRequest);
    }
    // Lower case is what the lookups in `HttpRequest` rely on, as they compare names exactly.
    m_request.fields.append({line.first(colon).toByteArray().toLower(), value.toByteArray()});
    return true;
}

// Checks the fields that depend on each other and sets the next stage. On failure the stage stays
// at `head`, so `headRead()` remains false.
void HttpRequestReader::finishHead() {
    const int hosts = m_request.fieldCount("host");
    // Version 1.1 needs exactly one Host; 1.0 may leave it out but not repeat it.
    if ((m_request.minorVersion == 1 && hosts != 1) || hosts > 1) {
        fail(kBadRequest);
        return;
    }
    for (const char c : m_request.field("host"))
        if (QByteArrayView("@/\\?# \t").contains(c)) {
            fail(kBadRequest);
            return;
        }
    const int codings = m_request.fieldCount("transfer-encoding");
    const int lengths = m_request.fieldCount("content-length");
    if (codings > 0) {
        // Both, or a coding HTTP/1.0 did not have: two readers could frame this differently.
        if (lengths > 0 || m_request.minorVersion == 0) {
            fail(kBadRequest);
            return;
        }
        // A list such as "gzip, chunked" is not equal to "chunked" and gets 501 as well.
        if (codings > 1 || m_request.field("transfer-encoding").toLower() != "chunked") {
            fail(kNotImplemented);
            return;
        }
        m_request.chunked = true;
        m_stage = Stage::chunkSize;
        return;
    }
    if (lengths > 0) {
        const QByteArray length = m_request.field("content-length");
        // Eighteen digits always fit a `qint64`, so the conversion below cannot overflow.
        constexpr qsizetype kMaxDigits = 18;
        for (const auto& [name, value] : m_request.fields) {
            if (name != "content-length") continue;
            // Repeated lengths pass only if they are identical text: "5" twice is fine, "5" and
            // "05" are not.
            if (value != length || value.isEmpty() || value.size() > kMaxDigits ||
                !std::all_of(value.begin(), value.end(), isDigit)) {
                fail(kBadRequest);
                return;
            }
        }
        m_request.contentLength = length.toLongLong();
        if (m_request.contentLength > m_limits.maxBodyBytes) {
            fail(kTooLarge);
            return;
        }
        m_stage = m_request.contentLength > 0 ? Stage::sizedBody : Stage::complete;
        return;
    }
    // With neither field there is no body, whatever the method.
    m_stage = Stage::complete;
}

qsizetype HttpRequestReader::readBody(QByteArrayView bytes) {
    if (failed()) return 0;
    if (m_stage == Stage::sizedBody) {
        // Takes no more than is still missing: with a length of 10, 7 bytes held and 20 offered,
        // it takes 3 and leaves 17 for the next request.
        const qsizetype take = static_cast<qsizetype>(
            std::min<qint64>(m_request.contentLength - m_request.body.size(), bytes.size()));
        m_request.body.append(bytes.first(take));
        if (m_request.body.size() == m_request.contentLength) m_stage = Stage::complete;
        return take;
    }
    if (m_stage == Stage::head || m_stage == Stage::complete) return 0;
    return readChunked(bytes);
}

// Collects a line across calls in `m_line`: "1" and then "f\r\n" yield "1f", with `taken` 1 and
// then 3. An empty result means either unfinished or failed, which `failed()` tells apart. The
// limit counts a carriage return but not the line feed.
std::optional<QByteArray> HttpRequestReader::takeLine(QByteArrayView bytes, qsizetype& taken,
                                                      qsizetype limit, int tooLong) {
    const qsizetype end = bytes.indexOf('\n');
    const qsizetype part = end < 0 ? bytes.size() : end;
    if (m_line.size() + part > limit) {
        fail(tooLong);
        taken = 0;
        return std::nullopt;
    }
    m_line.append(bytes.first(part));
    taken = end < 0 ? part : end + 1;
    if (end < 0) return std::nullopt;
    QByteArray line = std::exchange(m_line, QByteArray());
    if (line.endsWith('\r')) line.chop(1);
    if (line.contains('\r')) {
        fail(kBadRequest);
        return std::nullopt;
    }
    return line;
}

qsizetype HttpRequestReader::readChunked(QByteArrayView bytes) {
    qsizetype taken = 0;
    // Each pass takes at least one byte or fails, so the loop ends. It stops at `complete` even if
    // bytes remain, as those belong to the next request.
    while (taken < bytes.size() && !failed() && m_stage != Stage::complete) {
        const QByteArrayView rest = bytes.sliced(taken);
        qsizetype used = 0;
        switch (m_stage) {
            case Stage::chunkSize:
                if (const auto line = takeLine(rest, used, kMaxChunkLineBytes, kBadRequest))
                    chunkSizeLine(*line);
                break;
            case Stage::chunkData:
                // `m_chunkLeft` is above zero here, because a size of zero goes to the trailer
                // instead.
                used = static_cast<qsizetype>(std::min<qint64>(m_chunkLeft, rest.size()));
                m_request.body.append(rest.first(used));
                m_chunkLeft -= used;
                if (m_chunkLeft == 0) m_stage = Stage::chunkEnd;
                break;
            case Stage::chunkEnd:
                if (const auto line = takeLine(rest, used, kMaxChunkLineBytes, kBadRequest)) {
                    // The data must be followed directly by a line end; anything else means the
                    // chunk was longer than its stated size.
                    if (!line->isEmpty())
                        fail(kBadRequest);
                    else
                        m_stage = Stage::chunkSize;
                }
                break;
            case Stage::trailer: {
                const qsizetype before = m_line.size();
                // The trailer's limit covers all its lines together. Bytes of a part line are
                // already in `m_trailerBytes`, and `takeLine` counts them again through `m_line`,
                // so they are added back: with 100 bytes used, 40 of them in the part line, the
                // limit is 1024 - 100 + 40 = 964, which leaves room for 924 more.
                const auto line =
                    takeLine(rest, used, kMaxTrailerBytes - m_trailerBytes + before, kHeadTooLarge);
                m_trailerBytes += used;
                // Trailer fields are read past, never used.
                if (line && line->isEmpty()) m_stage = Stage::complete;
                break;
            }
            default:
                return taken;
        }
        taken += used;
    }
    return taken;
}

// Reads the hexadecimal size and chooses between data and trailer. "1f4;x" gives 500.
void HttpRequestReader::chunkSizeLine(const QByteArray& line) {
    qsizetype at = 0;
    qint64 size = 0;
    for (; at < line.size() && hexValue(line[at]) >= 0; ++at) {
        // The body already held counts too, so the limit is on the sum of the chunks. With a limit
        // of 512 and nothing held, "201" goes 2, 32, 513 and fails at the last digit.
        size = size * 16 + hexValue(line[at]);
        // Checked digit by digit, so no size line can overflow.
        if (m_request.body.size() + size > m_limits.maxBodyBytes) {
            fail(kTooLarge);
            return;
        }
    }
    // No digit at all, which also covers an empty line.
    if (at == 0) {
        fail(kBadRequest);
        return;
    }
    while (at < line.size() && isBlank(line[at])) ++at;
    // Chunk extensions are allowed and ignored.
    if (at < line.size() && line[at] != ';') {
        fail(kBadRequest);
        return;
    }
    // A zero chunk ends the data, but the request is complete only after the trailer's empty line.
    if (size == 0) {
        m_stage = Stage::trailer;
    } else {
        m_chunkLeft = size;
        m_stage = Stage::chunkData;
    }
}

}  // namespace velmora
