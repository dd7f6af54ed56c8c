#pragma once

#include <QPixmap>
#include <functional>

class QPainter;

namespace velmora {

// A control's look rendered once into a pixmap and drawn from there until the look, the size or
// the pixel ratio changes, so repaints that change nothing cost one pixmap copy. UI thread.
class LookCache {
  public:
    using Render = std::function<void(QPainter&)>;

    // Marks the stored look as out of date; the next paint renders it again.
    void invalidate() { m_valid = false; }

    // Draws the look into `target` (logical coordinates), rendering it first when needed.
    // `render` paints in a frame whose (0, 0) is the top-left corner of `target`.
    void paint(QPainter& painter, const QRectF& target, const Render& render);

    // How often the look has been rendered (diagnostics and tests).
    int renderCount() const { return m_renderCount; }

  private:
    QPixmap m_pixmap;
    QSizeF m_size;
    qreal m_pixelRatio = 0;
    bool m_valid = false;
    int m_renderCount = 0;
};

}  // namespace velmora
