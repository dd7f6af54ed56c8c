/*
 * Shows a value as a caption, a knob face and a percentage, and turns vertical drags into requests
 * for a new value. The mouse handlers never write m_value: they emit turned(), and the owner
 * answers through setInputs(), which updates the face painter and repaints. The texts and the face
 * are cached separately, so a small turn redraws the face without laying out the texts again. A
 * press opens a gesture, the first clear movement settles its direction, and the release ends it.
 */
#include "widgets/kit/ridi_knob.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "desktop/display_fonts.h"
#include "widgets/kit/kit_style.h"

namespace velmora {
namespace {

constexpr qreal kLabelSize = 7;
constexpr int kLabelWeight = 700;
constexpr qreal kLabelSpacing = 1.2;
constexpr qreal kReadoutSize = 9;
constexpr int kReadoutWeight = 700;
constexpr int kLabelHeight = 10;
constexpr int kReadoutHeight = 12;
constexpr int kGap = 4;
// Movement before the gesture's direction is decided, so a sideways drag never turns the knob.
constexpr qreal kAxisSlop = 3;

QFont labelFont() {
    return DisplayFonts::monospace(kLabelSize, kLabelWeight, kLabelSpacing);
}

}  // namespace

RidiKnob::RidiKnob(const QString& label, double value, QRgb color, QWidget* parent)
    : QWidget(parent), m_label(label), m_value(value), m_painter(value, color) {
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void RidiKnob::setInputs(const QString& label, double value, QRgb color) {
    if (label == m_label && value == m_value && color == m_painter.color()) return;
    // Compared before the members are overwritten. Going from 0.501 to 0.504 leaves the readout at
    // 50, so the cached texts stay valid.
    if (label != m_label || readoutText(value) != readoutText(m_value)) m_texts.invalidate();
    if (label != m_label) updateGeometry();
    m_label = label;
    m_value = value;
    m_painter.setInputs(value, color);
    update();
}

QString RidiKnob::readoutText(double value) {
    // lround() has no defined result for NaN or infinity, so these read as 0.
    if (!std::isfinite(value)) return QStringLiteral("0");
    return QString::number(std::lround(value * 100));
}

QRect RidiKnob::faceRect() const {
    return {(width() - kFaceSide) / 2, kLabelHeight + kGap, kFaceSide, kFaceSide};
}

QSize RidiKnob::sizeHint() const {
    const int labelWidth =
        static_cast<int>(std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(m_label)));
    return {std::max(kFaceSide, labelWidth),
            kLabelHeight + kGap + kFaceSide + kGap + kReadoutHeight};
}

void RidiKnob::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_texts.paint(painter, QRectF(rect()), [this](QPainter& p) { renderTexts(p); });
    m_painter.paint(painter, QRectF(faceRect()));
}

void RidiKnob::renderTexts(QPainter& painter) {
    painter.setFont(labelFont());
    painter.setPen(kit::rgba(kit::kText));
    painter.drawText(QRectF(kLabelSpacing / 2, 0, width(), kLabelHeight), Qt::AlignCenter, m_label);
    // A monospace face: the figures are of equal width, so the readout does not jitter.
    painter.setFont(DisplayFonts::monospace(kReadoutSize, kReadoutWeight));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: the face spans rows 14
    // to 57 and the readout starts at 62.
    painter.drawText(QRectF(0, faceRect().bottom() + 1 + kGap, width(), kReadoutHeight),
                     Qt::AlignCenter, readoutText(m_value));
}

void RidiKnob::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !faceRect().contains(event->position().toPoint())) {
        // An ignored press travels on to the parent widget.
        event->ignore();
        return;
    }
    m_gesture = Gesture::pending;
    m_pressPos = event->position();
    m_lastY = event->position().y();
    event->accept();
}

void RidiKnob::mouseMoveEvent(QMouseEvent* event) {
    if (m_gesture == Gesture::pending) {
        const QPointF moved = event->position() - m_pressPos;
        if (std::max(std::abs(moved.x()), std::abs(moved.y())) < kAxisSlop) return;
        // A tie counts as vertical. Once ignored, a gesture stays ignored until the next press,
        // even if the pointer then moves up or down.
        m_gesture =
            std::abs(moved.y()) >= std::abs(moved.x()) ? Gesture::vertical : Gesture::ignored;
    }
    if (m_gesture != Gesture::vertical) return;
    // m_lastY still holds the press position on the first vertical update, so the pixels spent on
    // deciding the direction count too.
    const qreal dy = event->position().y() - m_lastY;
    m_lastY = event->position().y();
    const double base = std::isfinite(m_value) ? m_value : 0.0;
    // Screen y grows downward, so moving up raises the value: from 0.5, a dy of -10 gives 0.6. A
    // non-finite value counts as 0, because clamp() would let NaN through.
    const double next = std::clamp(base - dy / kTravel, 0.0, 1.0);
    emit turned(next);
}

void RidiKnob::mouseReleaseEvent(QMouseEvent* event) {
    m_gesture = Gesture::none;
    event->accept();
}

void RidiKnob::wheelEvent(QWheelEvent* event) {
    // Leaves the wheel to the parent, so a scrolling area around the knob can still use it.
    event->ignore();
}

}  // namespace velmora
