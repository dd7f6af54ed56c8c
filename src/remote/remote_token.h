#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace velmora {

// The secret a phone carries in the remote's link: 128 random bits from the system's
// cryptographic source, written as 32 lower-case hex digits. Any thread.
class RemoteToken {
  public:
    static constexpr int kHexLength = 32;

    static RemoteToken generate();
    // A stored token, if it has the form of one; an empty token otherwise, which nothing matches.
    static RemoteToken fromHex(QByteArrayView hex);

    bool isValid() const { return m_hex.size() == kHexLength; }
    const QByteArray& hex() const { return m_hex; }
    // Takes as long whatever `candidate` holds (for one of the token's length), so the time of
    // a refusal tells nothing about how much of a guess was right.
    bool matches(QByteArrayView candidate) const;

  private:
    QByteArray m_hex;
};

}  // namespace velmora
