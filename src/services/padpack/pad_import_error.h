#pragma once

#include <QString>
#include <stdexcept>

namespace velmora {

// Why a pad-pack import stopped, in the short Portuguese the musician reads.
class PadImportError : public std::runtime_error {
  public:
    explicit PadImportError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

  private:
    QString m_message;
};

}  // namespace velmora
