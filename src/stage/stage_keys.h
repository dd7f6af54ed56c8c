#pragma once

#include <optional>

#include "session/stage_command.h"

class QKeyEvent;

namespace velmora {

// The stage keys of the main screen: Space starts or stops the click, Escape takes back an
// armed song or stops everything, Left / Right (and the Page Up / Page Down a page turner or
// presenter sends) step through the setlist, Down / Up go on to the next section of a song's
// click map or back to the start of the current one. Key-down only, repeats excluded, modifiers
// ignored.
class StageKeys {
  public:
    static std::optional<StageCommand> commandFor(const QKeyEvent& event);
};

}  // namespace velmora
