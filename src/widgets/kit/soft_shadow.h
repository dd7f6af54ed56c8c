#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>

class QPainter;

namespace velmora {

// One soft layer drawn behind or over a shape: a drop shadow or a coloured glow.
struct GlowLayer {
    QColor color = {};    // colour and opacity at full strength
    qreal sigma = 0;      // Gaussian standard deviation in logical pixels
    qreal spread = 0;     // the shape grows by this much before it is blurred
    QPointF offset = {};  // shift of the layer, y down
    qreal strength = 1;   // 0..1, applied when drawing: cross-fades need no new blur

    // How far the layer reaches beyond the shape's bounds, in logical pixels.
    qreal reach() const;
};

// Renders blurred copies of shapes. Stateless; callers cache what they render.
class SoftShadow {
  public:
    // The layer for `shape`, as an image whose top-left corner belongs at `*topLeft` (logical
    // coordinates of the shape, offset included). `pixelRatio` is the target's device ratio.
    static QImage render(const QPainterPath& shape, const GlowLayer& layer, qreal pixelRatio,
                         QPointF* topLeft);
    // Colours an 8-bit blurred mask.
    static QImage colorize(const QImage& mask, const QColor& color, qreal pixelRatio);
    // Renders and draws in one step, for looks that are themselves cached.
    static void paint(QPainter& painter, const QPainterPath& shape, const GlowLayer& layer);
};

}  // namespace velmora
