/*
 * Stacks a caption, a push key and a state word in a column and passes the key's taps on to the
 * owner. A tap alters nothing here; the new value, words and colour arrive together through
 * `setInputs`, which sets the key and has the texts redrawn. Both texts are painted through one
 * cache, while the key is a child widget that paints itself on top. The size hint, the key's
 * position and the text boxes share the same line height and gap, so these must change together.
 */
#include "widgets/kit/ridi_toggle_small.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "desktop/display_fonts.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/ridi_push_button.h"

namespace velmora {
namespace {

constexpr qreal kTextSize = 7;
constexpr int kTextWeight = 700;
constexpr qreal kLabelSpacing = 1.2;
constexpr qreal kStateSpacing = 1.0;
constexpr int kLineHeight = 10;
constexpr int kGap = 4;
constexpr qreal kOnOpacity = 0.7;
constexpr qreal kOffOpacity = 0.5;

QFont labelFont() {
    return DisplayFonts::monospace(kTextSize, kTextWeight, kLabelSpacing);
}
QFont stateFont() {
    return DisplayFonts::monospace(kTextSize, kTextWeight, kStateSpacing);
}

}  // namespace

RidiToggleSmall::RidiToggleSmall(const QString& label, const QString& stateText, bool value,
                                 QRgb color, QWidget* parent)
    : QWidget(parent),
      m_label(label),
      m_stateText(stateText),
      m_value(value),
      m_color(color),
      m_key(new RidiPushButton(value, RidiPushButton::kDefaultSize, this)) {
    setFocusPolicy(Qt::NoFocus);
    // Signal is joined to signal, so the tap carries no value and the owner has to work out the
    // next state.
    connect(m_key, &RidiPushButton::tapped, this, &RidiToggleSmall::tapped);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void RidiToggleSmall::setInputs(const QString& label, const QString& stateText, bool value,
                                QRgb color) {
    // All four inputs are compared because each one affects the picture. If one were left out, a
    // change in it alone would never be shown.
    if (label == m_label && stateText == m_stateText && value == m_value && color == m_color) {
        return;
    }
    m_label = label;
    m_stateText = stateText;
    m_value = value;
    m_color = color;
    m_key->setActive(value);
    // Drops the stored texts before the repaint is requested; new words may also need another
    // width, hence the geometry update.
    m_look.invalidate();
    updateGeometry();
    update();
}

QSize RidiToggleSmall::sizeHint() const {
    // Each text is measured in its own font because their letter spacing differs. If the wider one
    // is 31.4, the column becomes 32; if both are narrower than the key, the key's width is used.
    const qreal textWidth = std::max(QFontMetricsF(labelFont()).horizontalAdvance(m_label),
                                     QFontMetricsF(stateFont()).horizontalAdvance(m_stateText));
    const int width = std::max(m_key->width(), static_cast<int>(std::ceil(textWidth)));
    // With the 26-pixel key this is 10 + 4 + 26 + 4 + 10 = 54.
    return {width, kLineHeight + kGap + m_key->height() + kGap + kLineHeight};
}

void RidiToggleSmall::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The key is centred across the column but stays at a fixed 14 pixels from the top, just below
    // the caption line and its gap.
    m_key->move((width() - m_key->width()) / 2, kLineHeight + kGap);
}

void RidiToggleSmall::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_look.paint(painter, QRectF(rect()), [this](QPainter& p) { renderTexts(p); });
}

void RidiToggleSmall::renderTexts(QPainter& painter) {
    // Letter spacing trails the last letter; half of it moves the words onto the key's axis.
    painter.setFont(labelFont());
    painter.setPen(kit::rgba(kit::kText));
    painter.drawText(QRectF(kLabelSpacing / 2, 0, width(), kLineHeight), Qt::AlignCenter, m_label);
    painter.setFont(stateFont());
    painter.setPen(m_value ? kit::withOpacity(m_color, kOnOpacity)
                           : kit::withOpacity(kit::kMutedText, kOffOpacity));
    // Measured from the key's actual place: 14 + 26 + 4 = 44, so the word's line ends at 54, the
    // bottom of the hinted height.
    const qreal stateTop = m_key->y() + m_key->height() + kGap;
    painter.drawText(QRectF(kStateSpacing / 2, stateTop, width(), kLineHeight), Qt::AlignCenter,
                     m_stateText);
}

}  // namespace velmora
