/*
 * Lays out an LED, a caption and a push key in one line and turns a tap on the key into a request
 * for the opposite value. Nothing changes on the tap itself: the owner answers through
 * `setInputs`, which updates the LED, the key and the cached caption together. The key is a child
 * widget that paints itself, while the LED and caption are drawn here through the cache.
 */
#include "widgets/kit/ridi_toggle_row.h"

#include <QFontMetricsF>
#include <QPainter>

#include "desktop/display_fonts.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/ridi_push_button.h"

namespace velmora {
namespace {

constexpr qreal kLabelSize = 9;
constexpr int kLabelWeight = 700;
constexpr qreal kLabelSpacing = 1.5;
// Leaves the LED's glow room on the left so it is not cut off at the row's edge.
constexpr qreal kLedLeft = 4;
constexpr qreal kLedToLabel = 8;

QFont labelFont() {
    return DisplayFonts::monospace(kLabelSize, kLabelWeight, kLabelSpacing);
}

}  // namespace

RidiToggleRow::RidiToggleRow(const QString& label, bool value, QWidget* parent)
    : QWidget(parent), m_label(label), m_value(value), m_led(value) {
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The value is read at tap time, so a rebuilt row negates what it shows now.
    m_key = new RidiPushButton(value, RidiPushButton::kDefaultSize, this);
    connect(m_key, &RidiPushButton::tapped, this, [this] { emit toggled(!m_value); });
}

void RidiToggleRow::setInputs(const QString& label, bool value) {
    // Repeated inputs leave the cached caption and the layout alone.
    if (label == m_label && value == m_value) return;
    m_label = label;
    m_value = value;
    m_led.setLit(value);
    m_key->setActive(value);
    // The cache must be dropped before the repaint, or the old LED and text could be drawn again.
    // The geometry is updated too because the size hint depends on the label.
    m_look.invalidate();
    updateGeometry();
    update();
}

QSize RidiToggleRow::sizeHint() const {
    const qreal labelWidth = QFontMetricsF(labelFont()).horizontalAdvance(m_label);
    // A caption 50.2 wide gives 4 + 8 + 8 + 50.2 + 8 + 26 = 104.2, rounded up to 105 so that the
    // text is not cut.
    const int width = static_cast<int>(
        std::ceil(kLedLeft + kLedSide + kLedToLabel + labelWidth + kLedToLabel + m_key->width()));
    return {width, m_key->height()};
}

QSize RidiToggleRow::minimumSizeHint() const {
    return sizeHint();
}

void RidiToggleRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The key's left edge set here is also the right limit of the caption area when painting.
    m_key->move(width() - m_key->width(), (height() - m_key->height()) / 2);
}

void RidiToggleRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // In a row narrower than the key, its x is negative: a width of 20 puts a 26-pixel key at -6,
    // and the area is then held at zero width.
    const QRectF captionArea(0, 0, std::max(0, m_key->x()), height());
    m_look.paint(painter, captionArea, [this](QPainter& p) { renderCaption(p); });
}

void RidiToggleRow::renderCaption(QPainter& painter) {
    const qreal ledTop = (height() - kLedSide) / 2.0;
    m_led.paint(painter, QRectF(kLedLeft, ledTop, kLedSide, kLedSide));
    painter.setFont(labelFont());
    painter.setPen(kit::rgba(kit::kText));
    const qreal labelLeft = kLedLeft + kLedSide + kLedToLabel;
    painter.drawText(QRectF(labelLeft, 0, std::max(0, m_key->x()) - labelLeft, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, m_label);
}

}  // namespace velmora
