#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace velmora::json_fields {

// Strict readers for one key of a JSON object: a missing key or null yields std::nullopt;
// a value of another JSON type throws JsonTypeError naming the key.
std::optional<std::int64_t> integer(const nlohmann::ordered_json& object, const char* key);
std::optional<bool> boolean(const nlohmann::ordered_json& object, const char* key);
std::optional<std::string> string(const nlohmann::ordered_json& object, const char* key);
std::optional<double> number(const nlohmann::ordered_json& object, const char* key);

}  // namespace velmora::json_fields
