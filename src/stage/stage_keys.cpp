#include "stage/stage_keys.h"

#include <QKeyEvent>

namespace velmora {

std::optional<StageCommand> StageKeys::commandFor(const QKeyEvent& event) {
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat()) return std::nullopt;
    using Kind = StageCommand::Kind;
    switch (event.key()) {
        case Qt::Key_Space:
            return StageCommand::of(Kind::toggleClick);
        case Qt::Key_Escape:
            return StageCommand::of(Kind::takeBackOrStopAll);
        case Qt::Key_Left:
        case Qt::Key_PageUp:
            return StageCommand::of(Kind::previousSong);
        case Qt::Key_Right:
        case Qt::Key_PageDown:
            return StageCommand::of(Kind::nextSong);
        default:
            return std::nullopt;
    }
}

}  // namespace velmora
