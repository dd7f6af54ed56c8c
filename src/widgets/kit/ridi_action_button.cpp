/*
 * Paints a text key through a cached look and gives it a drop shadow by a graphics effect. A new
 * label invalidates the look and asks for a repaint, and the next paintEvent() has renderKey()
 * draw it again. The shadow is separate from that cache: its outline is renewed on every resize.
 */
#include "widgets/kit/ridi_action_button.h"

#include <QPainter>
#include <QPainterPath>

#include "desktop/display_fonts.h"
#include "widgets/kit/glow_effect.h"
#include "widgets/kit/kit_style.h"

namespace velmora {
namespace {
constexpr qreal kLabelSize = 12;
constexpr int kLabelWeight = 800;
constexpr qreal kLabelSpacing = 3;
}  // namespace

RidiActionButton::RidiActionButton(const QString& label, QWidget* parent)
    : TapWidget(parent, TapMoment::press), m_label(label), m_shadow(new GlowEffect(this)) {
    // The effect has no shape until the first resizeEvent(), since the owner decides the size.
    m_shadow->setLayers({kit::smallDropShadow()});
    setGraphicsEffect(m_shadow);
}

QFont RidiActionButton::labelFont() {
    return DisplayFonts::monospace(kLabelSize, kLabelWeight, kLabelSpacing);
}

void RidiActionButton::setLabel(const QString& label) {
    if (label == m_label) return;
    m_label = label;
    m_look.invalidate();
    update();
}

void RidiActionButton::resizeEvent(QResizeEvent* event) {
    TapWidget::resizeEvent(event);
    QPainterPath shape;
    // Uses the same corner radius as renderKey(), so the shadow matches the face. The cached look
    // needs no invalidating here, as LookCache notices a new size itself.
    shape.addRoundedRect(QRectF(rect()), kit::kKeyRadius, kit::kKeyRadius);
    m_shadow->setShape(shape);
}

void RidiActionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_look.paint(painter, QRectF(rect()), [this](QPainter& p) { renderKey(p); });
}

void RidiActionButton::renderKey(QPainter& painter) const {
    // A 1-pixel pen is centred on its path; the half-pixel inset keeps the whole border inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(kit::rgba(kit::kKeyBorder), 1));
    painter.setBrush(kit::rgba(kit::kKeyFace));
    painter.drawRoundedRect(box, kit::kKeyRadius, kit::kKeyRadius);
    painter.setFont(labelFont());
    painter.setPen(kit::rgba(kit::kText));
    // Letter spacing also follows the last letter; shift by half of it so the word looks centred.
    painter.drawText(QRectF(rect()).translated(kLabelSpacing / 2, 0), Qt::AlignCenter, m_label);
}

}  // namespace velmora
