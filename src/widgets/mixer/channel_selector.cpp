/*
 * Paints a caption over a grid of segments and turns a click into a channel. The output count
 * decides m_choices, and that list drives the number of rows, the widget's height, the painting
 * and the hit test; segmentRect() supplies the geometry for the last two, so what is drawn and
 * what is clickable agree. A press remembers a segment's code, and the release emits chosen() if
 * it lands on the same segment. Clicks leave m_value alone: the mark moves when the owner calls
 * setValue().
 */
#include "widgets/mixer/channel_selector.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "desktop/display_fonts.h"
#include "widgets/kit/kit_style.h"

namespace velmora {
namespace {
constexpr QRgb kAccentRed = kit::kAccentRed;
constexpr QRgb kMuted = kit::kMutedText;
constexpr QRgb kBorder = kit::kFrameBorder;
constexpr qreal kMarkedFillOpacity = 0.2;
constexpr qreal kMarkedBorderOpacity = 0.6;
constexpr int kCaptionGap = 4;
constexpr int kSegmentHeight = 24;
// Larger interfaces stack a row per output pair; lower rows keep the panel's faders tall.
constexpr int kStackedSegmentHeight = 20;
constexpr int kSegmentGap = 3;
constexpr qreal kCornerRadius = 3.0;
constexpr int kSegmentsPerRow = 3;

QFont captionFont() {
    return DisplayFonts::monospace(8, QFont::Bold, 1.2);
}
QFont segmentFont() {
    return DisplayFonts::monospace(9, QFont::Bold);
}

QColor accent(qreal opacity) {
    QColor colour = QColor::fromRgba(kAccentRed);
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}
}  // namespace

ChannelSelector::ChannelSelector(QString label, OutputChannel value, QWidget* parent)
    : QWidget(parent),
      m_label(std::move(label)),
      m_value(value),
      m_choices(outputChannelChoices(2)) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ChannelSelector::setValue(OutputChannel value) {
    if (value == m_value) return;
    m_value = value;
    update();
}

void ChannelSelector::setOutputCount(int outputCount) {
    // The member and the initial m_choices both start from 2 outputs, so a first call with 2 has
    // nothing to rebuild.
    if (outputCount == m_outputCount) return;
    m_outputCount = outputCount;
    m_choices = outputChannelChoices(outputCount);
    // Another number of rows means another height, and the vertical policy is Fixed, so the layout
    // has to ask for sizeHint() again; update() alone would repaint at the old size.
    updateGeometry();
    update();
}

int ChannelSelector::rowCount() const {
    // Division rounded up: 3 choices give (3 + 2) / 3 = 1 row, 4 would give 6 / 3 = 2, and 6 give
    // 8 / 3 = 2.
    return (static_cast<int>(m_choices.size()) + kSegmentsPerRow - 1) / kSegmentsPerRow;
}

int ChannelSelector::segmentHeight() const {
    return rowCount() > 1 ? kStackedSegmentHeight : kSegmentHeight;
}

QSize ChannelSelector::sizeHint() const {
    const int rows = rowCount();
    // Below the caption and its gap, one row takes 24 pixels and two rows take 2 * 20 + 3 = 43.
    return {kSegmentsPerRow * 40, QFontMetrics(captionFont()).height() + kCaptionGap +
                                      rows * segmentHeight() + (rows - 1) * kSegmentGap};
}

QSize ChannelSelector::minimumSizeHint() const {
    // The width may shrink from 120 to 90 pixels, but the height may not, as the segments do not
    // scale vertically.
    return {kSegmentsPerRow * 30, sizeHint().height()};
}

QRect ChannelSelector::segmentRect(OutputChannel channel) const {
    const auto found = std::find(m_choices.begin(), m_choices.end(), channel);
    if (found == m_choices.end()) return {};
    const auto index = static_cast<int>(found - m_choices.begin());
    const int column = index % kSegmentsPerRow;
    const int row = index / kSegmentsPerRow;
    const int top =
        QFontMetrics(captionFont()).height() + kCaptionGap + row * (segmentHeight() + kSegmentGap);
    const int available = width() - (kSegmentsPerRow - 1) * kSegmentGap;
    // Spread the rounding over the segments so the row always ends at the right edge.
    const int left = column * available / kSegmentsPerRow + column * kSegmentGap;
    // At a width of 106, available is 100 and the columns run 0 to 33, 36 to 69 and 72 to 106: the
    // last one takes the spare pixel. Dividing the width once and multiplying would stop at 105.
    const int right = (column + 1) * available / kSegmentsPerRow + column * kSegmentGap;
    return {left, top, right - left, segmentHeight()};
}

int ChannelSelector::segmentAt(const QPoint& point) const {
    // The caption and the gaps between segments belong to no rectangle, so a point there falls
    // through to -1, which the mouse handlers read as no segment.
    for (OutputChannel channel : m_choices) {
        if (segmentRect(channel).contains(point)) return outputChannelCode(channel);
    }
    return -1;
}

void ChannelSelector::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(captionFont());
    painter.setPen(QColor::fromRgba(kMuted));
    painter.drawText(QRect(0, 0, width(), QFontMetrics(captionFont()).height()),
                     Qt::AlignLeft | Qt::AlignVCenter, m_label);

    painter.setFont(segmentFont());
    // A channel the device lacks is heard on the first pair, which is what is marked.
    const OutputChannel heard = playableOutputChannel(m_value, m_outputCount);
    for (OutputChannel channel : m_choices) {
        const bool marked = channel == heard;
        // Half a pixel inwards puts the one-pixel outline on pixel centres; on whole coordinates
        // antialiasing would smear it over two pixels.
        const QRectF box = QRectF(segmentRect(channel)).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(
            QPen(marked ? accent(kMarkedBorderOpacity) : QColor::fromRgba(kBorder), 1.0));
        painter.setBrush(marked ? QBrush(accent(kMarkedFillOpacity)) : QBrush(Qt::NoBrush));
        painter.drawRoundedRect(box, kCornerRadius, kCornerRadius);
        painter.setPen(marked ? accent(1.0) : QColor::fromRgba(kMuted));
        painter.drawText(box, Qt::AlignCenter,
                         QString::fromStdString(outputChannelLabel(channel, m_outputCount)));
    }
}

void ChannelSelector::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressedSegment = segmentAt(event->position().toPoint());
    event->accept();
}

void ChannelSelector::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = m_pressedSegment;
    // Cleared whichever button is released, so a right-button release in the middle of a left
    // click cancels it, and no old press can pair with a later release.
    m_pressedSegment = -1;
    if (event->button() != Qt::LeftButton || pressed < 0) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // Sliding off the pressed segment before letting go abandons the click.
    if (segmentAt(event->position().toPoint()) != pressed) return;
    // Keep this last: the receiver may rebuild the panel, so no member should be touched after the
    // signal.
    emit chosen(outputChannelFromCode(pressed));
}

}  // namespace velmora
