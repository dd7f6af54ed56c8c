// One song object of a stored setlist.
#include <cstddef>
#include <cstdint>

#include "models/json_type_error.h"
#include "models/setlist_song.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // With exceptions switched off, malformed text comes back as a discarded value instead of
    // throwing here, outside the try block.
    const auto json = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    if (json.is_discarded()) return 0;
    try {
        // The replace handler makes dump() substitute invalid UTF-8 rather than throw.
        const velmora::SetlistSong song = velmora::SetlistSong::fromJson(json);
        (void)song.toJson().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    } catch (const velmora::JsonTypeError&) {
    }
    return 0;
}
