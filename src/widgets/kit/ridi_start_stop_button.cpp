/*
 * Draws a start/stop key in two looks and keeps an outer glow in step with the fade between them.
 * The base class holds the state and asks for each look through `renderLook`, while the progress
 * it reports sets how strong the drop shadow and the red glow are. The glow's outline comes from
 * the widget's size, so it is renewed on every resize. Face, lamp and label belong to the looks;
 * the light around the key belongs to the effect.
 */
#include "widgets/kit/ridi_start_stop_button.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "desktop/display_fonts.h"
#include "widgets/kit/glow_effect.h"
#include "widgets/kit/kit_style.h"

namespace velmora {
namespace {

constexpr qreal kLampDiameter = 8;
constexpr qreal kLampGap = 8;
constexpr qreal kLabelSize = 13;
constexpr int kLabelWeight = 800;
constexpr qreal kLabelSpacing = 3;
constexpr qreal kFaceGlowOpacity = 0.2;
constexpr qreal kFaceGlowBlur = 8;
constexpr qreal kRunningBorderOpacity = 0.6;
constexpr qreal kLampBorderOpacity = 0.4;
constexpr qreal kLampGlowOpacity = 0.6;
constexpr qreal kLampGlowBlur = 6;

QPainterPath faceShape(const QRectF& box) {
    QPainterPath path;
    path.addRoundedRect(box, kit::kKeyRadius, kit::kKeyRadius);
    return path;
}

}  // namespace

RidiStartStopButton::RidiStartStopButton(bool running, QWidget* parent)
    : DualLookWidget(running, kTransitionMs, parent), m_glow(new GlowEffect(this)) {
    GlowLayer redGlow{.color = kit::withOpacity(kit::kAccentRed, kFaceGlowOpacity),
                      .sigma = GaussianBlur::sigmaForRadius(kFaceGlowBlur)};
    GlowLayer shadow = kit::smallDropShadow();
    // The starting strengths match the initial state, so a key built as running has its red glow
    // at once, without waiting for a progress report.
    shadow.strength = running ? 0 : 1;
    redGlow.strength = running ? 1 : 0;
    // The order, shadow first and red glow second, must match the list passed to `setStrengths` in
    // `lookProgressChanged`.
    m_glow->setLayers({shadow, redGlow});
    setGraphicsEffect(m_glow);
}

void RidiStartStopButton::lookProgressChanged(qreal progress) {
    // The two strengths add up to 1: at progress 0.25 the shadow has 0.75 and the red glow 0.25.
    // Only strengths change here, so the fade needs no new blur.
    m_glow->setStrengths({1 - progress, progress});
}

void RidiStartStopButton::resizeEvent(QResizeEvent* event) {
    DualLookWidget::resizeEvent(event);
    // Uses the full rectangle rather than the half-pixel inset of the face, so the glow starts
    // from the border's outer edge.
    m_glow->setShape(faceShape(QRectF(rect())));
}

void RidiStartStopButton::renderLook(QPainter& painter, bool on) {
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient face(box.topLeft(), box.bottomLeft());
    face.setColorAt(0, kit::rgba(on ? kit::kRunningFaceTop : kit::kKeyFace));
    face.setColorAt(1, kit::rgba(on ? kit::kRunningFaceBottom : kit::kKeyFaceBottom));
    painter.setBrush(face);
    painter.setPen(QPen(
        on ? kit::withOpacity(kit::kAccentRed, kRunningBorderOpacity) : kit::rgba(kit::kKeyBorder),
        1));
    painter.drawRoundedRect(box, kit::kKeyRadius, kit::kKeyRadius);

    const QString label = on ? QStringLiteral("STOP") : QStringLiteral("START");
    const QFont font = DisplayFonts::monospace(kLabelSize, kLabelWeight, kLabelSpacing);
    // The spacing after the last letter is not part of the visible word.
    const qreal labelWidth = QFontMetricsF(font).horizontalAdvance(label) - kLabelSpacing;
    // Lamp, gap and word are centred as one group. A visible word 60 wide makes a group of 76,
    // which starts at x 22 in a key 120 wide.
    const qreal groupWidth = kLampDiameter + kLampGap + labelWidth;
    const qreal left = (width() - groupWidth) / 2;
    const QRectF lamp(left, (height() - kLampDiameter) / 2, kLampDiameter, kLampDiameter);

    QPainterPath lampShape;
    lampShape.addEllipse(lamp);
    // The halo is painted before the lamp so that the lamp covers its middle.
    if (on) {
        SoftShadow::paint(painter, lampShape,
                          GlowLayer{.color = kit::withOpacity(kit::kLampRed, kLampGlowOpacity),
                                    .sigma = GaussianBlur::sigmaForRadius(kLampGlowBlur)});
    }
    painter.setBrush(kit::rgba(on ? kit::kLampRed : kit::kLedOff));
    painter.setPen(QPen(
        on ? kit::withOpacity(kit::kLampRed, kLampBorderOpacity) : kit::rgba(kit::kLampOffBorder),
        1));
    painter.drawEllipse(lamp.adjusted(0.5, 0.5, -0.5, -0.5));

    painter.setFont(font);
    painter.setPen(kit::rgba(on ? kit::kBrightText : kit::kText));
    // The box gets back the trailing spacing that was subtracted for centring, so it is as wide as
    // the font's full advance. Left alignment keeps the word's start in place.
    painter.drawText(QRectF(lamp.right() + kLampGap, 0, labelWidth + kLabelSpacing, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, label);
}

}  // namespace velmora
