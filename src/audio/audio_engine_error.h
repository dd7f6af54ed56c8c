#pragma once

#include <stdexcept>
#include <string>

namespace velmora {

// A failed engine operation. what() is the readable reason callers put after their log prefix.
class AudioEngineError : public std::runtime_error {
  public:
    explicit AudioEngineError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace velmora
