/*
 * Translates a key press into a stage command and returns it without performing it, or nothing for
 * other keys.
 */
#include "stage/stage_keys.h"

#include <QKeyEvent>

namespace velmora {

std::optional<StageCommand> StageKeys::commandFor(const QKeyEvent& event) {
    // A held key repeats: without this test, holding Space would keep toggling the click and
    // holding Right would run through the setlist.
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat()) return std::nullopt;
    switch (event.key()) {
        case Qt::Key_Space:
            return stage_command::ToggleClick{};
        case Qt::Key_Escape:
            return stage_command::TakeBackOrStopAll{};
        case Qt::Key_Left:
        case Qt::Key_PageUp:
            return stage_command::PreviousSong{};
        case Qt::Key_Right:
        case Qt::Key_PageDown:
            return stage_command::NextSong{};
        case Qt::Key_Down:
            return stage_command::NextSection{};
        case Qt::Key_Up:
            return stage_command::RestartSection{};
        default:
            return std::nullopt;
    }
}

}  // namespace velmora
