/*
 * Computes the pads' geometry by hand, without a QLayout. The width sets the pad width, the pad
 * width sets the height, and heightForWidth and layoutPads share padWidthFor so that the height
 * asked for matches the rows placed. Layout runs again on each resize and whenever the pads are
 * replaced.
 */
#include "widgets/pad/pad_grid.h"

#include <cmath>

#include "widgets/pad/ridi_pad.h"

namespace velmora {
namespace {
constexpr int kPreferredWidth = 400;
}  // namespace

PadGrid::PadGrid(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // QScrollArea asks the size policy of a widget without a layout, so overriding
    // hasHeightForWidth() alone would not give the grid its full height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::NoFocus);
}

// The new list must not contain a pad already held, since those are all scheduled for deletion
// first.
void PadGrid::setPads(std::vector<RidiPad*> pads) {
    for (RidiPad* pad : m_pads) {
        // A pad may be the one whose tap led here; it goes once its event has returned.
        pad->hide();
        pad->deleteLater();
    }
    m_pads = std::move(pads);
    for (RidiPad* pad : m_pads) {
        pad->setParent(this);
        pad->show();
    }
    // A new row count changes the height hint, but the size may stay the same and bring no resize
    // event, hence the direct layout as well.
    updateGeometry();
    layoutPads();
}

double PadGrid::padWidthFor(int width) const {
    // Margins and gaps take 12 + 18 = 30, so a width of 30 or less gives pads of width 0.
    const int inner = width - 2 * kMargin - (kColumns - 1) * kGap;
    return std::max(0.0, inner / static_cast<double>(kColumns));
}

int PadGrid::heightForWidth(int width) const {
    const auto count = static_cast<int>(m_pads.size());
    const int rows = (count + kColumns - 1) / kColumns;
    if (rows == 0) return 2 * kMargin;
    // For 12 pads at width 400, pads are 92.5 wide and about 77.08 high; three rows and two gaps
    // make 243.25, rounded up to 244, plus margins 256.
    const double padHeight = padWidthFor(width) / kAspect;
    return static_cast<int>(std::ceil(rows * padHeight + (rows - 1) * kGap)) + 2 * kMargin;
}

QSize PadGrid::sizeHint() const {
    return {kPreferredWidth, heightForWidth(kPreferredWidth)};
}

QSize PadGrid::minimumSizeHint() const {
    return {2 * kMargin, 2 * kMargin};
}

void PadGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPads();
}

void PadGrid::layoutPads() {
    const double padWidth = padWidthFor(width());
    const double padHeight = padWidth / kAspect;
    for (std::size_t i = 0; i < m_pads.size(); ++i) {
        const auto row = static_cast<int>(i) / kColumns;
        const auto column = static_cast<int>(i) % kColumns;
        // Edges are rounded, not sizes, so neighbouring pads never overlap or drift apart.
        const double left = kMargin + column * (padWidth + kGap);
        const double top = kMargin + row * (padHeight + kGap);
        const QPoint topLeft(static_cast<int>(std::lround(left)),
                             static_cast<int>(std::lround(top)));
        const QPoint bottomRight(static_cast<int>(std::lround(left + padWidth)),
                                 static_cast<int>(std::lround(top + padHeight)));
        // QRect's second corner is inclusive, hence the 1 taken off. At width 400 the first pad
        // ends at 98.5, rounded to 99, and the next starts at 104.5, rounded to 105: widths
        // alternate between 93 and 92 while the gap stays 6.
        m_pads[i]->setGeometry(QRect(topLeft, bottomRight - QPoint(1, 1)));
    }
}

}  // namespace velmora
