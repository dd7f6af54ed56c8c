#pragma once

#include <optional>

#include "session/stage_command.h"

class QKeyEvent;

namespace velmora {

// The stage keys of the main screen: Space starts or stops the click, Escape takes back an
// armed song or stops everything, Left / Right (and the Page Up / Page Down a page turner or
// presenter sends) step through the setlist. Key-down only, repeats excluded, modifiers
// ignored.
class StageKeys {
  public:
    static std::optional<StageCommand> commandFor(const QKeyEvent& event);
};

}  // namespace velmora
