/*
 * Draws blurred, coloured layers behind a widget and then the widget itself. Each layer has a
 * cache entry at the same index; draw() compares the entry with the layer's current values and
 * re-renders it only when they differ. The mask comes either from a set path or from the widget's
 * own pixels, depending on m_sourceAlpha. A generation counter marks all entries stale at once
 * when the shape or the content changes.
 */
#include "widgets/kit/glow_effect.h"

#include <QPainter>
#include <QPixmap>
#include <cmath>

#include "widgets/kit/gaussian_blur.h"

namespace velmora {

GlowEffect::GlowEffect(QObject* parent) : QGraphicsEffect(parent) {}

void GlowEffect::setShape(const QPainterPath& shape) {
    if (!m_sourceAlpha && shape == m_shape) return;
    m_sourceAlpha = false;
    m_shape = shape;
    invalidateGlow();
}

void GlowEffect::useSourceAlpha() {
    if (m_sourceAlpha) return;
    m_sourceAlpha = true;
    invalidateGlow();
}

void GlowEffect::invalidateGlow() {
    // Entries remember the generation they were rendered for. The counter starts at 1 and new
    // entries at 0, so a fresh entry is stale from the start.
    ++m_generation;
    update();
}

void GlowEffect::setLayers(std::vector<GlowLayer> layers) {
    const qreal before = margin();
    m_layers = std::move(layers);
    // draw() indexes both vectors with the same i, so their sizes must match. Entries that stay
    // are reused if their layer's values have not changed.
    m_cache.resize(m_layers.size());
    // The effect paints outside the widget, so Qt has to learn of a new margin or the layers would
    // be clipped to the old one.
    if (margin() != before) updateBoundingRect();
    update();
}

void GlowEffect::setStrengths(std::initializer_list<qreal> strengths) {
    std::size_t i = 0;
    for (const qreal strength : strengths) {
        // Surplus strengths are ignored, and layers beyond the end of the list keep the strength
        // they had.
        if (i >= m_layers.size()) break;
        m_layers[i++].strength = strength;
    }
    update();
}

qreal GlowEffect::margin() const {
    qreal result = 0;
    for (const GlowLayer& layer : m_layers) result = std::max(result, std::ceil(layer.reach()));
    return result;
}

QRectF GlowEffect::boundingRectFor(const QRectF& rect) const {
    const qreal m = margin();
    return rect.adjusted(-m, -m, m, m);
}

QImage GlowEffect::renderFromSource(const GlowLayer& layer, QPointF* topLeft) {
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, NoPad);
    if (source.isNull()) return {};
    const qreal ratio = source.devicePixelRatio();
    // The pixmap is in device pixels, so the padding and the sigma are scaled by its ratio. Sigma
    // 6 at ratio 2 gives 18 * 2 = 36 pixels of padding, which the position below turns back into
    // 18 logical units.
    const int pad = static_cast<int>(std::ceil(GaussianBlur::extent(layer.sigma) * ratio));
    const QImage alpha = source.toImage().convertToFormat(QImage::Format_Alpha8);
    QImage mask(alpha.width() + 2 * pad, alpha.height() + 2 * pad, QImage::Format_Alpha8);
    mask.fill(0);
    QPainter painter(&mask);
    painter.drawImage(pad, pad, alpha);
    // Painting must be finished before the blur writes to the image's bits directly.
    painter.end();
    GaussianBlur::blurAlpha(mask, layer.sigma * ratio);
    *topLeft = QPointF(offset) - QPointF(pad / ratio, pad / ratio) + layer.offset;
    return SoftShadow::colorize(mask, layer.color, ratio);
}

void GlowEffect::renderLayer(const GlowLayer& layer, CachedLayer& cached, qreal pixelRatio) {
    QPointF topLeft;
    cached.image = m_sourceAlpha ? renderFromSource(layer, &topLeft)
                                 : SoftShadow::render(m_shape, layer, pixelRatio, &topLeft);
    cached.topLeft = topLeft;
    cached.color = layer.color.rgba();
    cached.sigma = layer.sigma;
    cached.spread = layer.spread;
    cached.offset = layer.offset;
    cached.generation = m_generation;
    cached.pixelRatio = pixelRatio;
    cached.sourceSize = sourceBoundingRect().size();
    ++m_renderCount;
}

void GlowEffect::draw(QPainter* painter) {
    const qreal pixelRatio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    const QSizeF sourceSize = sourceBoundingRect().size();
    for (std::size_t i = 0; i < m_layers.size(); ++i) {
        const GlowLayer& layer = m_layers[i];
        // A layer that cannot be seen is not rendered either; its image is built when it first
        // becomes visible.
        if (layer.strength <= 0 || layer.color.alpha() == 0) continue;
        CachedLayer& cached = m_cache[i];
        // Strength is left out of the comparison because it is applied as opacity below, so a fade
        // reuses the image. The source size counts only when the mask comes from the widget's
        // pixels; otherwise the path decides the shape.
        const bool stale = cached.generation != m_generation ||
                           cached.color != layer.color.rgba() || cached.sigma != layer.sigma ||
                           cached.spread != layer.spread || cached.offset != layer.offset ||
                           cached.pixelRatio != pixelRatio ||
                           (m_sourceAlpha && cached.sourceSize != sourceSize);
        if (stale) renderLayer(layer, cached, pixelRatio);
        if (cached.image.isNull()) continue;
        // The layer's strength multiplies the opacity the painter came with, which is put back so
        // that it does not carry over to the next layer or the widget.
        const qreal opacity = painter->opacity();
        painter->setOpacity(opacity * std::min<qreal>(layer.strength, 1));
        painter->drawImage(cached.topLeft, cached.image);
        painter->setOpacity(opacity);
    }
    // Drawn last so that the widget covers the layers.
    drawSource(painter);
}

}  // namespace velmora
