/*
 * Draws a vertical fader and turns mouse positions into values from 0 to 100. A left press or a
 * drag step goes through positionAt() and moveTo(), which only emits moved(); the shown position
 * stays as it is until the owner answers with setPosition(), which schedules the repaint.
 * positionAt() and capCentre() are inverse mappings over the same travel, trackTop() to
 * trackBottom(), so the cap lands under the pointer once the owner accepts the reported value.
 */
#include "widgets/kit/vertical_fader.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "widgets/kit/kit_style.h"
#include "widgets/kit/ridi_fader_thumb_shape.h"

namespace velmora {
namespace {
constexpr QRgb kDarkTrack = kit::kKeyWell;
constexpr QRgb kTrackBorder = kit::kKeyFace;
constexpr QRgb kScaleMark = kit::kFrameBorder;
constexpr qreal kLitOpacity = 0.6;
constexpr qreal kTrackWidth = 4.0;
constexpr int kScaleSteps = 10;  // a mark every tenth of the travel
constexpr qreal kScaleMarkLength = 5.0;
constexpr qreal kScaleGap = 6.0;  // between the track and its marks
constexpr int kMinimumHeight = 80;
}  // namespace

VerticalFader::VerticalFader(double position, QColor litColor, QWidget* parent)
    : QWidget(parent), m_position(std::clamp(position, 0.0, kMaximum)), m_litColor(litColor) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

// Emits nothing, so an owner can call it from a slot on moved() without starting a loop. An
// unchanged position costs no repaint.
void VerticalFader::setPosition(double position) {
    position = std::clamp(position, 0.0, kMaximum);
    if (position == m_position) return;
    m_position = position;
    update();
}

QSize VerticalFader::sizeHint() const {
    // The cap shape's width runs along the travel and its height across it, so the height sets the
    // fader's width here, while trackTop() and trackBottom() use the half width.
    const QSizeF cap = RidiFaderThumbShape::preferredSize();
    return {static_cast<int>(cap.height()) + 2 * static_cast<int>(kScaleGap + kScaleMarkLength),
            200};
}

QSize VerticalFader::minimumSizeHint() const {
    return {sizeHint().width(), kMinimumHeight};
}

qreal VerticalFader::trackTop() const {
    // The cap must fit at both ends, so the travel stops half a cap short of each edge.
    return RidiFaderThumbShape::drawnHalfExtent().width();
}

qreal VerticalFader::trackBottom() const {
    return height() - RidiFaderThumbShape::drawnHalfExtent().width();
}

double VerticalFader::positionAt(qreal y) const {
    const qreal travel = trackBottom() - trackTop();
    // A widget no taller than the cap has no travel; this avoids dividing by zero or a negative
    // length.
    if (travel <= 0) return 0.0;
    // y grows downwards, so the value is measured up from the bottom. With the track from 20 to
    // 180, y = 60 gives (180 - 60) / 160 * 100 = 75; a pointer beyond either end gives 0 or 100.
    return std::clamp((trackBottom() - y) / travel * kMaximum, 0.0, kMaximum);
}

QPointF VerticalFader::capCentre() const {
    const qreal travel = trackBottom() - trackTop();
    return {width() / 2.0, trackBottom() - m_position / kMaximum * std::max<qreal>(travel, 0)};
}

void VerticalFader::moveTo(double position) {
    emit moved(std::clamp(position, 0.0, kMaximum));
}

void VerticalFader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal centreX = width() / 2.0;
    const QPointF cap = capCentre();

    painter.setPen(QPen(QColor::fromRgba(kScaleMark), 1.0));
    const qreal travel = trackBottom() - trackTop();
    for (int step = 0; step <= kScaleSteps; ++step) {
        const qreal y = trackBottom() - travel * step / kScaleSteps;
        const qreal reach = kTrackWidth / 2 + kScaleGap;
        painter.drawLine(QPointF(centreX - reach - kScaleMarkLength, y),
                         QPointF(centreX - reach, y));
        painter.drawLine(QPointF(centreX + reach, y),
                         QPointF(centreX + reach + kScaleMarkLength, y));
    }

    const QRectF track(centreX - kTrackWidth / 2, trackTop(), kTrackWidth,
                       trackBottom() - trackTop());
    painter.setPen(QPen(QColor::fromRgba(kTrackBorder), 1.0));
    painter.setBrush(QColor::fromRgba(kDarkTrack));
    painter.drawRoundedRect(track, kTrackWidth / 2, kTrackWidth / 2);
    QColor lit = m_litColor;
    lit.setAlphaF(static_cast<float>(kLitOpacity));
    painter.setPen(Qt::NoPen);
    painter.setBrush(lit);
    // The lit part covers the dark track from the cap's centre down, so it has no height at
    // position 0 and fills the track at 100. The cap is painted last to hide the join.
    painter.drawRoundedRect(QRectF(track.left(), cap.y(), track.width(), track.bottom() - cap.y()),
                            kTrackWidth / 2, kTrackWidth / 2);

    RidiFaderThumbShape::paint(painter, cap, Qt::Vertical);
}

void VerticalFader::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The flag keeps later moves reporting until the left button is released, even when the
    // pointer leaves the track.
    m_dragging = true;
    event->accept();
    moveTo(positionAt(event->position().y()));
}

void VerticalFader::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    moveTo(positionAt(event->position().y()));
}

void VerticalFader::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

}  // namespace velmora
