/*
 * Keeps a rendered control as a pixmap in device pixels and calls the render callback again only
 * after invalidate() or when the target size or device pixel ratio differs from the stored one.
 */
#include "widgets/kit/look_cache.h"

#include <QPainter>
#include <cmath>

namespace velmora {

void LookCache::paint(QPainter& painter, const QRectF& target, const Render& render) {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    if (!m_valid || m_size != target.size() || m_pixelRatio != ratio) {
        const QSize pixels(static_cast<int>(std::ceil(target.width() * ratio)),
                           static_cast<int>(std::ceil(target.height() * ratio)));
        // An empty target draws nothing and leaves the stored state alone, so the next paint with
        // a real size still renders.
        if (pixels.isEmpty()) return;
        m_pixmap = QPixmap(pixels);
        m_pixmap.setDevicePixelRatio(ratio);
        m_pixmap.fill(Qt::transparent);
        QPainter cachePainter(&m_pixmap);
        cachePainter.setRenderHint(QPainter::Antialiasing);
        cachePainter.setRenderHint(QPainter::TextAntialiasing);
        render(cachePainter);
        cachePainter.end();
        m_size = target.size();
        m_pixelRatio = ratio;
        m_valid = true;
        ++m_renderCount;
    }
    painter.drawPixmap(target.topLeft(), m_pixmap);
}

}  // namespace velmora
