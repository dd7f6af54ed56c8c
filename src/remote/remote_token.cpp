/*
 * Makes, parses and compares the token; a token leaves here either empty or as a full run of
 * lower-case hex digits.
 */
#include "remote/remote_token.h"

#include <QRandomGenerator>
#include <array>

namespace velmora {
namespace {
bool isLowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}
}  // namespace

RemoteToken RemoteToken::generate() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    RemoteToken token;
    token.m_hex = QByteArray(reinterpret_cast<const char*>(words.data()),
                             static_cast<qsizetype>(sizeof words))
                      .toHex();
    return token;
}

RemoteToken RemoteToken::fromHex(QByteArrayView hex) {
    RemoteToken token;
    if (hex.size() != kHexLength) return token;
    for (const char c : hex)
        if (!isLowerHex(c)) return token;
    token.m_hex = hex.toByteArray();
    return token;
}

bool RemoteToken::matches(QByteArrayView candidate) const {
    // Besides refusing an empty token, the length checks keep both indexes in the loop within
    // range.
    if (!isValid() || candidate.size() != kHexLength) return false;
    unsigned difference = 0;
    // XOR leaves a bit set where two digits differ ('3' against '1' gives 2) and OR keeps it, with
    // no early exit.
    for (qsizetype i = 0; i < kHexLength; ++i)
        difference |= static_cast<unsigned>(static_cast<unsigned char>(m_hex[i]) ^
                                            static_cast<unsigned char>(candidate[i]));
    return difference == 0;
}

}  // namespace velmora
