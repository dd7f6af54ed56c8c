#pragma once

#include <QPointF>
#include <QSizeF>

class QPainter;

namespace velmora {

// The cap of a fader: a shaded block with three grip lines. It looks the same whatever the
// slider's value, colours or state. Its drawing is cached per orientation and pixel ratio.
// UI thread.
class RidiFaderThumbShape {
  public:
    // 18 along the track by 26 across it (logical pixels).
    static QSizeF preferredSize();

    // Draws the cap centred on `centre` (the caller's logical coordinates). Horizontal: the
    // track runs along x with its minimum on the left. Vertical: the track runs up the screen
    // with its minimum at the bottom, as on a mixing desk.
    static void paint(QPainter& painter, const QPointF& centre,
                      Qt::Orientation orientation = Qt::Horizontal);

    // Draws the cap in the slider's own frame: track along x, minimum toward negative x.
    static void paintInTrackFrame(QPainter& painter, const QPointF& centre);

    // Half the extent of the drawing along and across the track (the body is larger than the
    // preferred size along the track).
    static QSizeF drawnHalfExtent();
};

}  // namespace velmora
