/*
 * Draws a fader cap in one fixed frame, with the track along x, and derives the vertical look by
 * rotating that drawing. paint renders the cap into a pixmap through paintInTrackFrame when
 * QPixmapCache has none for the orientation and pixel ratio, then places the pixmap centred on the
 * requested point. Both sizes, of the pixmap and of the offset used to centre it, come from the
 * cap itself and not from preferredSize.
 */
#include "widgets/kit/ridi_fader_thumb_shape.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <cmath>

#include "widgets/kit/kit_style.h"

namespace velmora {
namespace {

constexpr qreal kPreferredAlong = 18;
constexpr qreal kPreferredAcross = 26;
constexpr qreal kBodyAlong = 24;
constexpr qreal kBodyAcross = 16;
constexpr qreal kBodyRadius = 3;
constexpr qreal kOutlineWidth = 0.5;
constexpr qreal kGripWidth = 0.8;
constexpr qreal kGripHalfLength = 4;
constexpr qreal kGripSpacing = 2.5;
constexpr QRgb kOutline = kit::kRaisedEdge;
constexpr QRgb kGrip = kit::kRaisedMid;
constexpr QRgb kShade0 = kit::kKeyBorder;
constexpr QRgb kShade35 = kit::kRaisedEdge;
constexpr QRgb kShade65 = kit::kRaisedShade;
constexpr QRgb kShade100 = kit::kRaisedBorder;
// Room around the body for antialiased edges.
constexpr qreal kBleed = 1;

}  // namespace

QSizeF RidiFaderThumbShape::preferredSize() {
    return {kPreferredAlong, kPreferredAcross};
}

// Half the body plus the bleed: 24 / 2 + 1 = 13 along the track and 16 / 2 + 1 = 9 across it.
// paint sizes its pixmap from this, so a larger body or outline has to stay within it.
QSizeF RidiFaderThumbShape::drawnHalfExtent() {
    return {kBodyAlong / 2 + kBleed, kBodyAcross / 2 + kBleed};
}

void RidiFaderThumbShape::paintInTrackFrame(QPainter& painter, const QPointF& centre) {
    const QRectF body(centre.x() - kBodyAlong / 2, centre.y() - kBodyAcross / 2, kBodyAlong,
                      kBodyAcross);
    // Both ends share the same y, so the shading varies only along the track.
    QLinearGradient shade(body.left(), 0, body.right(), 0);
    shade.setColorAt(0, kit::rgba(kShade0));
    shade.setColorAt(0.35, kit::rgba(kShade35));
    shade.setColorAt(0.65, kit::rgba(kShade65));
    shade.setColorAt(1, kit::rgba(kShade100));
    // Pen, brush and render hint belong to the caller's painter, so they are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(shade);
    painter.drawRoundedRect(body, kBodyRadius, kBodyRadius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kit::rgba(kOutline), kOutlineWidth));
    painter.drawRoundedRect(body, kBodyRadius, kBodyRadius);
    painter.setPen(QPen(kit::rgba(kGrip), kGripWidth));
    // Three 8-pixel lines along the track, at -2.5, 0 and 2.5 across it.
    for (const qreal dy : {-kGripSpacing, 0.0, kGripSpacing}) {
        painter.drawLine(QPointF(centre.x() - kGripHalfLength, centre.y() + dy),
                         QPointF(centre.x() + kGripHalfLength, centre.y() + dy));
    }
    painter.restore();
}

void RidiFaderThumbShape::paint(QPainter& painter, const QPointF& centre,
                                Qt::Orientation orientation) {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    const QSizeF half = drawnHalfExtent();
    // QPixmapCache is shared by the whole application, hence the prefix. Orientation and ratio are
    // the only inputs that change the pixels; a new one, such as a colour, would have to join the
    // key.
    const QString key = QStringLiteral("velmora-fader-cap-%1-%2")
                            .arg(orientation == Qt::Vertical ? 'v' : 'h')
                            .arg(ratio);
    QPixmap cap;
    if (!QPixmapCache::find(key, &cap)) {
        // Width and height swap for the vertical cap: 26 x 18 becomes 18 x 26, which at a ratio of
        // 1.5 is 27 x 39 device pixels.
        const QSizeF logical = orientation == Qt::Vertical
                                   ? QSizeF(2 * half.height(), 2 * half.width())
                                   : QSizeF(2 * half.width(), 2 * half.height());
        cap = QPixmap(QSize(static_cast<int>(std::ceil(logical.width() * ratio)),
                            static_cast<int>(std::ceil(logical.height() * ratio))));
        cap.setDevicePixelRatio(ratio);
        cap.fill(Qt::transparent);
        QPainter capPainter(&cap);
        // With the origin in the middle, the rotation turns the cap about its own centre and it
        // stays inside the pixmap.
        capPainter.translate(logical.width() / 2, logical.height() / 2);
        // A quarter turn counter-clockwise puts the track's minimum at the bottom.
        if (orientation == Qt::Vertical) capPainter.rotate(-90);
        paintInTrackFrame(capPainter, QPointF(0, 0));
        capPainter.end();
        // The cache may drop entries at any time. Drawing below uses the local pixmap, so it
        // doesn't depend on the entry staying there.
        QPixmapCache::insert(key, cap);
    }
    // Read from the pixmap because a cache hit skips the block that works out the size.
    const QSizeF logical = cap.deviceIndependentSize();
    painter.drawPixmap(centre - QPointF(logical.width() / 2, logical.height() / 2), cap);
}

}  // namespace velmora
