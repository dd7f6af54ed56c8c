// Song configurations come from stored setlists the user may have edited or damaged.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "models/app_config.h"
#include "models/json_type_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    if (json.is_discarded()) return 0;
    try {
        const velmora::AppConfig config = velmora::AppConfig::fromJson(json);
        // Whatever was accepted must survive its own written form unchanged.
        // (A lowCut beyond double range reads as infinity, which JSON cannot write back.)
        const auto again =
            velmora::AppConfig::fromJson(nlohmann::ordered_json::parse(config.toJson().dump()));
        if (std::isfinite(config.lowCut) && !(again == config)) __builtin_trap();
    } catch (const velmora::JsonTypeError&) {
    }
    return 0;
}
