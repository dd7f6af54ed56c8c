/*
 * Draws the key readout through a look cache: paintEvent hands render to m_look, which calls it
 * when a fresh picture is needed. What render draws depends on the text and the widget's size, so
 * a change of text has to invalidate the cache before asking for a repaint.
 */
#include "widgets/pad/pad_key_readout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "desktop/display_fonts.h"
#include "widgets/kit/kit_style.h"

namespace velmora {
namespace {

constexpr qreal kTextSize = 26;
constexpr int kTextWeight = 900;
constexpr qreal kGlowOpacity = 0.6;
constexpr qreal kGlowBlur = 10;

}  // namespace

PadKeyReadout::PadKeyReadout(const QString& text, QWidget* parent) : QWidget(parent), m_text(text) {
    setFixedSize(kWidth, kHeight);
}

void PadKeyReadout::setText(const QString& text) {
    // Setting the same text again keeps the cached picture and costs no repaint.
    if (text == m_text) return;
    m_text = text;
    m_look.invalidate();
    update();
}

void PadKeyReadout::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_look.paint(painter, QRectF(rect()), [this](QPainter& p) { render(p); });
}

void PadKeyReadout::render(QPainter& painter) const {
    // Half a pixel in, the 1-wide border falls on whole pixels instead of straddling two.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(kit::rgba(kit::kFrameBorder), 1));
    painter.setBrush(kit::rgba(kit::kKeyWell));
    painter.drawRoundedRect(box, kit::kKeyRadius, kit::kKeyRadius);

    const QFont font = DisplayFonts::monospace(kTextSize, kTextWeight);
    const QFontMetricsF metrics(font);
    const QRectF ink = metrics.tightBoundingRect(m_text);
    // Centre the figures' ink, not the line box, so "--" sits in the middle like "C#".
    const QPointF baseline((width() - metrics.horizontalAdvance(m_text)) / 2,
                           (height() - ink.height()) / 2 - ink.top());
    QPainterPath glyphs;
    glyphs.addText(baseline, font, m_text);
    painter.save();
    // Keeps the glow within the border; the clip is lifted again before the figures are filled.
    painter.setClipRect(box.adjusted(1, 1, -1, -1));
    SoftShadow::paint(painter, glyphs,
                      GlowLayer{.color = kit::withOpacity(kit::kAccentRed, kGlowOpacity),
                                .sigma = GaussianBlur::sigmaForRadius(kGlowBlur)});
    painter.restore();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kit::rgba(kit::kAccentRed));
    painter.drawPath(glyphs);
}

}  // namespace velmora
