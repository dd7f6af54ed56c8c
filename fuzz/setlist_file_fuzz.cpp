// A setlist file chosen for import: refused whole or read whole, and what it reads survives
// being written out and read again.
#include <cstddef>
#include <cstdint>

#include "services/setlist_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const velmora::SetlistFile::Reading reading = velmora::SetlistFile::decode(bytes);
    if (!reading.ok() && !reading.songs.empty()) __builtin_trap();
    if (!reading.ok()) return 0;
    const velmora::SetlistFile::Reading again =
        velmora::SetlistFile::decode(velmora::SetlistFile::encode(reading.songs));
    if (!again.ok() || again.songs.size() != reading.songs.size()) __builtin_trap();
    return 0;
}
