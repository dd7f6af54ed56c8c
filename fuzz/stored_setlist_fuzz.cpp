// The text stored under "pad_setlist": decoding never fails and what it keeps re-encodes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "services/setlist_storage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto songs = velmora::SetlistStorage::decode(text);
    const auto encoded = velmora::SetlistStorage::encode(songs);
    const auto again = velmora::SetlistStorage::decode(encoded);
    if (again.size() != songs.size()) __builtin_trap();
    return 0;
}
