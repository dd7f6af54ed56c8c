#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>
#include <variant>

#include "session/stage_command.h"

namespace velmora {

// Reads one command of the remote's API, a small JSON object such as {"command": "next"} or
// {"command": "tempo", "bpm": 97}, into the stage command the keys would send. Strict: the
// whole message must be exactly one object of a known command with its own fields and no
// others, of the right types and ranges; anything else is refused with a short reason (which
// never repeats the message). Any thread.
class RemoteCommandParser {
  public:
    // Larger messages are refused unread.
    static constexpr qsizetype kMaxMessageBytes = 512;

    using Result = std::variant<StageCommand, QString>;
    static Result parse(QByteArrayView message);
};

}  // namespace velmora
