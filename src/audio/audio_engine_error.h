#pragma once

#include <QString>
#include <stdexcept>

namespace velmora {

// A failed engine operation. what() is the readable reason callers put after their log prefix.
class AudioEngineError : public std::runtime_error {
  public:
    explicit AudioEngineError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

}  // namespace velmora
