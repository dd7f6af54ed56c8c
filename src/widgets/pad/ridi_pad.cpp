/*
 * Draws a pad's idle and lit looks and the glow around it. renderLook() paints one look at a time,
 * while the glow holds a layer for each and weighs them by the progress of the change. Label and
 * position affect the painted looks, but only a new colour needs new glow layers. The glow's
 * outline is set on resize alone, as it depends on nothing but the tile's size.
 */
#include "widgets/pad/ridi_pad.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>

#include "desktop/display_fonts.h"
#include "widgets/kit/glow_effect.h"
#include "widgets/kit/kit_style.h"

namespace velmora {
namespace {

constexpr const std::array<QRgb, 12>& kPadColors = kit::kKeyColours;
constexpr QRgb kIdleFaceTop = kit::kKeyFace;
constexpr QRgb kIdleFaceBottom = kit::kRaisedDark;
constexpr QRgb kIdleBorder = kit::kRaisedLight;
constexpr QRgb kIdleLabel = kit::kDimText;
constexpr QRgb kIdleShadow = kit::kPadShadow;
constexpr qreal kIdleShadowDrop = 2;
constexpr qreal kIdleShadowBlur = 3;
constexpr qreal kActiveDarkening = 0.6;
constexpr qreal kActiveBorderOpacity = 0.5;
constexpr qreal kActiveGlowOpacity = 0.3;
constexpr qreal kActiveGlowSpread = 1;
constexpr qreal kActiveGlowBlur = 8;
constexpr qreal kCornerRadius = 6;
constexpr int kLabelWeight = 900;
// The label grows with the tile, within readable bounds.
constexpr qreal kLabelShare = 0.22;
constexpr qreal kLabelMin = 12;
constexpr qreal kLabelMax = 30;

// Scales red, green and blue by 0.6 and keeps the alpha: a channel of 200 becomes 120.
QColor darkened(QRgb color) {
    QColor c = QColor::fromRgba(color);
    return QColor::fromRgbF(c.redF() * static_cast<float>(kActiveDarkening),
                            c.greenF() * static_cast<float>(kActiveDarkening),
                            c.blueF() * static_cast<float>(kActiveDarkening), c.alphaF());
}

QPainterPath tileShape(const QRectF& box) {
    QPainterPath path;
    path.addRoundedRect(box, kCornerRadius, kCornerRadius);
    return path;
}

}  // namespace

// The remainder of a negative number is negative in C++, so the count is added and the remainder
// taken again: -1 gives -1 + 12 = 11, and 13 gives 1.
QRgb RidiPad::colorFor(int index) {
    const int count = static_cast<int>(kPadColors.size());
    return kPadColors[static_cast<std::size_t>(((index % count) + count) % count)];
}

RidiPad::RidiPad(const QString& label, bool active, int index, QWidget* parent)
    : DualLookWidget(active, kTransitionMs, parent),
      m_label(label),
      m_index(index),
      m_glow(new GlowEffect(this)) {
    updateLayers();
    // The widget takes ownership of the effect here.
    setGraphicsEffect(m_glow);
}

void RidiPad::setInputs(const QString& label, bool active, int index) {
    if (label != m_label || index != m_index) {
        // Compared before m_index is overwritten. Going from position 1 to 13 keeps the colour, so
        // the looks are drawn again but the glow layers stay.
        const bool colorChanged = colorFor(index) != colorFor(m_index);
        m_label = label;
        m_index = index;
        invalidateLooks();
        if (colorChanged) updateLayers();
    }
    setOn(active);
}

// The idle shadow comes first and the coloured glow second; lookProgressChanged() passes its
// strengths in this same order, so the two must be changed together.
void RidiPad::updateLayers() {
    const qreal progress = lookProgress();
    m_glow->setLayers({
        GlowLayer{.color = QColor::fromRgba(kIdleShadow),
                  .sigma = GaussianBlur::sigmaForRadius(kIdleShadowBlur),
                  .offset = {0, kIdleShadowDrop},
                  .strength = 1 - progress},
        GlowLayer{.color = kit::withOpacity(colorFor(m_index), kActiveGlowOpacity),
                  .sigma = GaussianBlur::sigmaForRadius(kActiveGlowBlur),
                  .spread = kActiveGlowSpread,
                  .strength = progress},
    });
}

void RidiPad::lookProgressChanged(qreal progress) {
    // Only the weights move during a change, and they add up to 1: at progress 0.25 the shadow has
    // 0.75 and the glow 0.25.
    m_glow->setStrengths({1 - progress, progress});
}

void RidiPad::resizeEvent(QResizeEvent* event) {
    DualLookWidget::resizeEvent(event);
    m_glow->setShape(tileShape(QRectF(rect())));
}

void RidiPad::renderLook(QPainter& painter, bool on) {
    const QRgb color = colorFor(m_index);
    // Pulled in by half a pixel so that the 1-wide border, centred on the edge, fills whole pixels
    // and stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient face(box.topLeft(), box.bottomLeft());
    face.setColorAt(0, on ? QColor::fromRgba(color) : kit::rgba(kIdleFaceTop));
    face.setColorAt(1, on ? darkened(color) : kit::rgba(kIdleFaceBottom));
    painter.setBrush(face);
    painter.setPen(
        QPen(on ? kit::withOpacity(color, kActiveBorderOpacity) : kit::rgba(kIdleBorder), 1));
    painter.drawRoundedRect(box, kCornerRadius, kCornerRadius);

    // A tile 100 high gets a label of 22; at 40 the share of 8.8 is raised to 12, and at 150 the
    // share of 33 is held to 30.
    const qreal labelSize = std::clamp(height() * kLabelShare, kLabelMin, kLabelMax);
    painter.setFont(DisplayFonts::monospace(labelSize, kLabelWeight));
    painter.setPen(on ? kit::rgba(kit::kBrightText) : kit::rgba(kIdleLabel));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, m_label);
}

}  // namespace velmora
