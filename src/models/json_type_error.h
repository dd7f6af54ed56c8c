#pragma once

#include <stdexcept>
#include <string>

namespace velmora {

// Raised by the JSON readers of records when a value has the wrong JSON type.
class JsonTypeError : public std::runtime_error {
  public:
    explicit JsonTypeError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace velmora
