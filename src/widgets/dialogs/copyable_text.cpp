/*
 * Draws a framed line of text with symbols around it and turns a left press and release into
 * clicked(). The size hints, the text rectangle and the painting all derive from the same Look
 * measures, so a change to the spacing must be made in each of them. The text is elided on demand
 * from the current width, while the full string stays untouched.
 */
#include "widgets/dialogs/copyable_text.h"
#include "widgets/kit/framed_box.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

namespace velmora {
namespace {
constexpr int kGap = 10;
}  // namespace

// The trailing colour is read from m_look because the parameter has been moved from; this relies
// on m_look being declared before m_trailingColour.
CopyableText::CopyableText(const QString& text, Look look, QWidget* parent)
    : QWidget(parent), m_text(text), m_look(std::move(look)), m_trailingColour(m_look.text) {
    // Measuring, eliding and painting all use the widget's own font, so it must be the one from
    // the look.
    setFont(m_look.font);
    setCursor(Qt::PointingHandCursor);
    setToolTip(text);
    setSizePolicy(m_look.fillWidth ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                  QSizePolicy::Fixed);
}

void CopyableText::setTrailingSymbol(Symbol symbol, QColor colour) {
    m_trailing = symbol;
    m_trailingColour = std::move(colour);
    update();
}

// Everything except the text. With the default look this is 2 * 14 + 18 + 10 = 56, or 84 with a
// leading symbol.
int CopyableText::fixedContentWidth() const {
    int width = 2 * m_look.horizontalPadding + m_look.symbolSide + kGap;
    if (m_look.leading) width += m_look.symbolSide + kGap;
    return width;
}

QSize CopyableText::sizeHint() const {
    // Eliding measures with fractional advances; the rounded width alone would cut the text.
    const int textWidth = qCeil(QFontMetricsF(font()).horizontalAdvance(m_text)) + 1;
    return {fixedContentWidth() + textWidth, m_look.height};
}

// Any width down to the symbols alone: the text gives way with an ellipsis.
QSize CopyableText::minimumSizeHint() const {
    return {fixedContentWidth(), m_look.height};
}

QRect CopyableText::textRect() const {
    int left = m_look.horizontalPadding;
    if (m_look.leading) left += m_look.symbolSide + kGap;
    const int right = width() - m_look.horizontalPadding - m_look.symbolSide - kGap;
    // At width 200 with the default look and no leading symbol, left is 14 and right is 158,
    // leaving 144 for the text. The clamp keeps the width from going negative in a very narrow
    // box.
    return {left, 0, std::max(0, right - left), height()};
}

QString CopyableText::shownText() const {
    return fontMetrics().elidedText(m_text, Qt::ElideRight, textRect().width());
}

void CopyableText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    kit::paintFramedBox(painter, rect(), m_pressed ? m_look.fill.lighter(140) : m_look.fill,
                        m_look.border, m_look.radius);

    const int side = m_look.symbolSide;
    const int symbolTop = (height() - side) / 2;
    if (m_look.leading) {
        SymbolIcon::paint(painter, *m_look.leading,
                          QRectF(m_look.horizontalPadding, symbolTop, side, side),
                          m_look.leadingColour);
    }
    const QRect textBox = textRect();
    painter.setPen(m_look.text);
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, shownText());
    SymbolIcon::paint(painter, m_trailing,
                      QRectF(width() - m_look.horizontalPadding - side, symbolTop, side, side),
                      m_trailingColour);
}

void CopyableText::mousePressEvent(QMouseEvent* event) {
    // The base class ignores the event, so other buttons pass on to the parent widget.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_pressed = true;
    update();
}

void CopyableText::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressed) return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    update();
    // Qt sends the release to the pressed widget even when the pointer has left it, so dragging
    // off before letting go cancels the click.
    if (rect().contains(event->position().toPoint())) emit clicked();
}

}  // namespace velmora
