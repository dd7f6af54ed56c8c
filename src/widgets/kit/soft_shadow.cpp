/*
 * Turns a path into a blurred, coloured shadow image and draws it. paint() calls render(), which
 * fills the path into an alpha mask, blurs it and passes it to colorize(). Sizes are in logical
 * units until the pixel ratio is applied to the mask.
 */
#include "widgets/kit/soft_shadow.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <cmath>

#include "widgets/kit/gaussian_blur.h"

namespace velmora {

qreal GlowLayer::reach() const {
    return GaussianBlur::extent(sigma) + spread +
           std::max(std::abs(offset.x()), std::abs(offset.y()));
}

QImage SoftShadow::render(const QPainterPath& shape, const GlowLayer& layer, qreal pixelRatio,
                          QPointF* topLeft) {
    QPainterPath grown = shape;
    if (layer.spread > 0) {
        QPainterPathStroker stroker;
        // A stroke is centred on the outline, so only half its width lies outside: a spread of 3
        // needs a width of 6.
        stroker.setWidth(2 * layer.spread);
        stroker.setJoinStyle(Qt::RoundJoin);
        grown = grown.united(stroker.createStroke(shape));
    }
    const int pad = GaussianBlur::extent(layer.sigma);
    const QRectF area = grown.boundingRect().adjusted(-pad, -pad, pad, pad);
    QImage mask(QSize(static_cast<int>(std::ceil(area.width() * pixelRatio)),
                      static_cast<int>(std::ceil(area.height() * pixelRatio))),
                QImage::Format_Alpha8);
    // An empty area gives a null image, which a painter cannot draw on.
    if (mask.isNull()) return {};
    mask.fill(0);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixelRatio, pixelRatio);
    painter.translate(-area.topLeft());
    painter.fillPath(grown, Qt::black);
    painter.end();
    GaussianBlur::blurAlpha(mask, layer.sigma * pixelRatio);
    if (topLeft) *topLeft = area.topLeft() + layer.offset;
    return colorize(mask, layer.color, pixelRatio);
}

QImage SoftShadow::colorize(const QImage& mask, const QColor& color, qreal pixelRatio) {
    QImage image(mask.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    QPainter painter(&image);
    // Keeps the fill colour only in proportion to the mask's alpha.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, mask);
    painter.end();
    // Set after drawing, so the mask is copied pixel for pixel.
    image.setDevicePixelRatio(pixelRatio);
    return image;
}

void SoftShadow::paint(QPainter& painter, const QPainterPath& shape, const GlowLayer& layer) {
    if (layer.strength <= 0) return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    QPointF topLeft;
    const QImage image = render(shape, layer, ratio, &topLeft);
    if (image.isNull()) return;
    const qreal opacity = painter.opacity();
    // Multiplies with the painter's own opacity: 0.8 and strength 0.5 give 0.4.
    painter.setOpacity(opacity * std::min<qreal>(layer.strength, 1));
    painter.drawImage(topLeft, image);
    painter.setOpacity(opacity);
}

}  // namespace velmora
