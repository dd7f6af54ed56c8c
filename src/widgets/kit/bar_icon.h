#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace velmora {

// Glyphs of the setlist bar's keys, drawn as vector shapes so they stay sharp at any size.
enum class BarIcon {
    skipPrevious,
    skipNext,
    chevronLeft,
    chevronRight,
    plus,
    pencil,
    editNote,
    save,
    close,
};

// Draws `icon` filling `box` (a square) in `color`. Leaves the painter's state as it found it.
void paintBarIcon(QPainter& painter, BarIcon icon, const QRectF& box, const QColor& color);

}  // namespace velmora
