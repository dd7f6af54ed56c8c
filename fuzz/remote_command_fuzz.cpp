// One message of the remote's API, as a phone or a stranger on the network sends it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <variant>

#include "remote/remote_command_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView message(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const velmora::RemoteCommandParser::Result parsed =
        velmora::RemoteCommandParser::parse(message);
    // A refusal always says why; a command only ever names a pad key of the twelve.
    if (const auto* why = std::get_if<QString>(&parsed)) {
        if (why->isEmpty()) std::abort();
    } else if (const auto* pad = std::get_if<velmora::stage_command::TogglePad>(
                   &std::get<velmora::StageCommand>(parsed));
               pad != nullptr && pad->noteId.size() > 2) {
        std::abort();
    }
    return 0;
}
