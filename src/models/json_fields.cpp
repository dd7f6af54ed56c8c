/*
 * Reads typed values from a JSON object for the record classes. Each reader first asks present()
 * for the value, returns nullopt if there is none, then checks the JSON type and throws through
 * fail() on a mismatch. Callers thus choose their own default for a gap but can't mistake a wrong
 * type for one.
 */
#include "models/json_fields.h"

#include "models/json_type_error.h"

namespace velmora::json_fields {
namespace {

// The pointer refers into `object`, so it holds only while that object lives and is not modified.
const nlohmann::ordered_json* present(const nlohmann::ordered_json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

[[noreturn]] void fail(const char* key, const char* expected, const nlohmann::ordered_json& value) {
    throw JsonTypeError(std::string("\"") + key + "\" must be " + expected + ", not " +
                        value.type_name());
}

}  // namespace

std::optional<std::int64_t> integer(const nlohmann::ordered_json& object, const char* key) {
    const auto* value = present(object, key);
    if (!value) return std::nullopt;
    // The library also reports unsigned values as integers, so this case must come first.
    // 9223372036854775808, one above INT64_MAX, throws here instead of wrapping to a negative
    // number.
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(INT64_MAX))
            fail(key, "a 64-bit integer", *value);
        return static_cast<std::int64_t>(unsignedValue);
    }
    // A number written with a fraction is a float in JSON terms, so 68.0 is refused as well as
    // 68.5.
    if (!value->is_number_integer()) fail(key, "an integer", *value);
    return value->get<std::int64_t>();
}

std::optional<bool> boolean(const nlohmann::ordered_json& object, const char* key) {
    const auto* value = present(object, key);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) fail(key, "true or false", *value);
    return value->get<bool>();
}

std::optional<std::string> string(const nlohmann::ordered_json& object, const char* key) {
    const auto* value = present(object, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) fail(key, "a string", *value);
    return value->get<std::string>();
}

std::optional<double> number(const nlohmann::ordered_json& object, const char* key) {
    const auto* value = present(object, key);
    if (!value) return std::nullopt;
    // Integers pass too: a stored 1 is read as 1.0.
    if (!value->is_number()) fail(key, "a number", *value);
    return value->get<double>();
}

}  // namespace velmora::json_fields
