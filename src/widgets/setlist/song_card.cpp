/*
 * Paints a setlist card and sizes it once, from its texts. The constructor measures name, summary
 * and length with the same fonts and padding that paintEvent uses, so the two must change together
 * or texts get cut needlessly. Only the active flag changes afterwards: setActive swaps the glow
 * and repaints, while the size stays.
 */
#include "widgets/setlist/song_card.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "desktop/display_fonts.h"
#include "widgets/kit/kit_style.h"

namespace velmora {
namespace {
constexpr QRgb kAccentRed = kit::kAccentRed;
constexpr QRgb kFace = kit::kSectionFill;
constexpr QRgb kActiveFace = kit::kActiveCardFace;
constexpr QRgb kNeutralBorder = kit::kFrameBorder;
constexpr qreal kFaintOpacity = 0.45;
constexpr qreal kActiveSummaryOpacity = 0.75;
constexpr qreal kGlowOpacity = 0.5;
constexpr qreal kGlowBlur = 14.0;
constexpr qreal kCornerRadius = 6.0;
constexpr int kPaddingX = 14;
constexpr int kMinWidth = 110;
constexpr int kNameSize = 12;
constexpr int kSummarySize = 9;
constexpr int kLineGap = 6;
constexpr int kLengthGap = 8;

// Replaces the alpha of the accent with `opacity`, so texts, border and glow are one hue at
// different strengths.
QColor accent(qreal opacity) {
    QColor colour = QColor::fromRgba(kAccentRed);
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

QFont nameFont() {
    return DisplayFonts::display(kNameSize, QFont::Bold, 1.0);
}
QFont summaryFont() {
    return DisplayFonts::display(kSummarySize, QFont::Medium, 0.5);
}

// The room the length takes at the right of the summary line, its gap included.
int lengthRoom(const QString& length) {
    if (length.isEmpty()) return 0;
    return static_cast<int>(std::ceil(QFontMetricsF(summaryFont()).horizontalAdvance(length))) +
           kLengthGap;
}

}  // namespace

SongCard::SongCard(QString name, QString summary, QString length, bool active, QWidget* parent)
    : TapWidget(parent),
      m_name(std::move(name)),
      m_summary(std::move(summary)),
      m_length(std::move(length)),
      m_active(active) {
    // Rounded up and one pixel over: eliding compares fractional widths, so a card cut to the
    // rounded width would cut its own text.
    const qreal widest =
        std::max(QFontMetricsF(nameFont()).horizontalAdvance(m_name),
                 QFontMetricsF(summaryFont()).horizontalAdvance(m_summary) + lengthRoom(m_length));
    // Measured from the members, as the parameters have been moved from. A widest line of 100.3
    // gives 102, and with the padding a card of 130; one of 60 would give 89 and is raised to 110.
    // At the upper limit of 220 the texts have 192 pixels and may be cut.
    const int textWidth = static_cast<int>(std::ceil(widest)) + 1;
    setFixedSize(std::clamp(textWidth + 2 * kPaddingX, kMinWidth, kMaxWidth), kHeight);
    showHandWhileTappable();
    showGlow();
}

void SongCard::setActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    showGlow();
    update();
}

// Setting an effect makes the widget its owner and deletes the one before, so switching back and
// forth leaves no old glows behind, and null removes the glow altogether.
void SongCard::showGlow() {
    if (!m_active) {
        setGraphicsEffect(nullptr);
        return;
    }
    auto* glow = new QGraphicsDropShadowEffect(this);
    glow->setColor(accent(kGlowOpacity));
    glow->setOffset(0, 0);
    glow->setBlurRadius(kGlowBlur);
    setGraphicsEffect(glow);
}

void SongCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, the one-pixel pen runs along pixel centres, so the border is crisp and not
    // clipped at the widget's edge.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(QColor::fromRgba(m_active ? kActiveFace : kFace));
    painter.setPen(QPen(m_active ? accent(1.0) : QColor::fromRgba(kNeutralBorder), 1.0));
    painter.drawRoundedRect(frame, kCornerRadius, kCornerRadius);

    const QFont titleFont = nameFont();
    const QFont lineFont = summaryFont();
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics lineMetrics(lineFont);
    const int textWidth = width() - 2 * kPaddingX;
    const int blockHeight = titleMetrics.height() + kLineGap + lineMetrics.height();
    // Name, gap and summary are centred as one block, with heights taken from the fonts in use.
    const int top = (height() - blockHeight) / 2;

    painter.setFont(titleFont);
    painter.setPen(m_active ? accent(1.0) : accent(kFaintOpacity));
    painter.drawText(QRect(kPaddingX, top, textWidth, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(m_name, Qt::ElideRight, textWidth));

    painter.setFont(lineFont);
    painter.setPen(m_active ? accent(kActiveSummaryOpacity) : accent(kFaintOpacity));
    const QRect line(kPaddingX, top + titleMetrics.height() + kLineGap, textWidth,
                     lineMetrics.height());
    // With 192 pixels for text and 31 for the length, the summary is cut at 161. The floor of zero
    // covers a length wider than the line.
    const int summaryWidth = std::max(0, textWidth - lengthRoom(m_length));
    painter.drawText(line.adjusted(0, 0, summaryWidth - textWidth, 0),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     lineMetrics.elidedText(m_summary, Qt::ElideRight, summaryWidth));
    // Drawn in the full line's rectangle and aligned right, so it ends at the padding whatever the
    // summary's width; it keeps the summary's font and colour.
    if (!m_length.isEmpty()) painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, m_length);
}

}  // namespace velmora
