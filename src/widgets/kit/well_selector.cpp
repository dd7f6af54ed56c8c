/*
 * Shows a drop-down whose closed box is painted here from m_currentText, while QComboBox supplies
 * the list and its selection. A user's choice arrives by activated, passes through pick() and
 * leaves as picked(); the text changes only through setInputs(). After either path
 * syncCurrentIndex() puts the list's selection back in line with m_currentText, so the two never
 * stay apart for long.
 */
#include "widgets/kit/well_selector.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWheelEvent>

#include "desktop/display_fonts.h"
#include "widgets/kit/drop_down_style.h"
#include "widgets/kit/kit_style.h"

namespace velmora {
namespace {

constexpr qreal kTextSize = 12;
constexpr int kTextWeight = 500;
constexpr int kTextIndent = 10;
constexpr int kArrowArea = 24;
constexpr qreal kArrowHalfWidth = 4;
constexpr qreal kArrowHeight = 4;

// Every item rule has a background: the style sheet draws (and pads) only items whose rule has
// one, leaving the rest to the base style, and the entries would stagger.
QString listStyle() {
    return QStringLiteral(
               "QListView { background: %1; color: %2; border: 1px solid %3;"
               " outline: 0; padding: 2px; }"
               "QListView::item { background: transparent; padding: 6px 8px; }"
               "QListView::item:selected { background: %4; color: %5; }")
        .arg(kit::styleColour(kit::kModuleFill), kit::styleColour(kit::kText),
             kit::styleColour(kit::kFrameBorder), kit::styleColour(kit::kKeyFace),
             kit::styleColour(kit::kBrightText));
}

}  // namespace

WellSelector::WellSelector(const QStringList& entries, const QString& currentText, QWidget* parent)
    : QComboBox(parent), m_entries(entries), m_currentText(currentText) {
    setFocusPolicy(Qt::NoFocus);
    DropDownStyle::applyTo(this);
    setFont(DisplayFonts::monospace(kTextSize, kTextWeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    view()->setStyleSheet(listStyle());
    view()->setFont(font());
    addItems(m_entries);
    // Filling an empty combo box selects its first entry, so the selection is set after the
    // entries are added.
    syncCurrentIndex();
    // activated comes from user choices only, so setting the index in code does not report a pick.
    connect(this, &QComboBox::activated, this, &WellSelector::pick);
}

void WellSelector::setInputs(const QStringList& entries, const QString& currentText) {
    if (entries == m_entries && currentText == m_currentText) return;
    if (entries != m_entries) {
        m_entries = entries;
        clear();
        addItems(m_entries);
    }
    m_currentText = currentText;
    syncCurrentIndex();
    update();
}

void WellSelector::pick(int index) {
    if (index < 0 || index >= m_entries.size()) return;
    // A receiver of picked() may delete this selector, so the pointer is checked before the object
    // is touched again.
    QPointer<WellSelector> self(this);
    emit picked(index);
    // The list moved its own selection; it follows the inputs again, which the owner may just
    // have changed.
    if (self) self->syncCurrentIndex();
}

void WellSelector::syncCurrentIndex() {
    const QSignalBlocker blocker(this);
    // A text that is not among the entries gives index -1, which leaves the list without a
    // selection while the box still paints the text. With duplicate entries the first one is
    // selected.
    setCurrentIndex(static_cast<int>(m_entries.indexOf(m_currentText)));
}

void WellSelector::wheelEvent(QWheelEvent* event) {
    // Ignoring the event passes it on to the parent, so a scrolling area around the selector can
    // still use it.
    event->ignore();
}

void WellSelector::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-pixel outline on whole pixels and keeps it inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(kit::rgba(kit::kFrameBorder), 1));
    painter.setBrush(kit::rgba(kit::kKeyWell));
    painter.drawRoundedRect(box, kit::kKeyRadius, kit::kKeyRadius);

    // Room is kept for the arrow at the right: a box 120 wide leaves 120 - 10 - 24 = 86 pixels,
    // and longer text is elided to that.
    const QRect textArea = rect().adjusted(kTextIndent, 0, -kArrowArea, 0);
    painter.setPen(kit::rgba(kit::kText));
    painter.setFont(font());
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(m_currentText, Qt::ElideRight, textArea.width()));

    // The arrow is centred in its area. In a box of 120 by 30 the tip is at (108, 17) and the arms
    // start at y = 13, from x = 104 and x = 112.
    const QPointF tip(width() - kArrowArea / 2.0, height() / 2.0 + kArrowHeight / 2);
    QPainterPath arrow;
    arrow.moveTo(tip.x() - kArrowHalfWidth, tip.y() - kArrowHeight);
    arrow.lineTo(tip);
    arrow.lineTo(tip.x() + kArrowHalfWidth, tip.y() - kArrowHeight);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kit::rgba(kit::kMutedText), 1.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(arrow);
}

}  // namespace velmora
