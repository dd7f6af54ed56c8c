/*
 * Keeps the full text apart from the text QLabel shows, and cuts the shown one again whenever the
 * size or the font changes. Size hints and cuts start from the full text, so a label that was cut
 * can grow back.
 */
#include "widgets/kit/elided_label.h"

#include <QEvent>
#include <QFontMetrics>

namespace velmora {

ElidedLabel::ElidedLabel(const QString& fullText, QWidget* parent)
    : QLabel(fullText, parent), m_fullText(fullText) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ElidedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(m_fullText) + margins.left() + margins.right(),
            QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) elide();
}

void ElidedLabel::elide() {
    const QString shown =
        fontMetrics().elidedText(m_fullText, Qt::ElideRight, contentsRect().width());
    // setText() can trigger a new layout pass, so it is skipped when the cut comes out the same.
    if (shown != text()) setText(shown);
    setToolTip(shown == m_fullText ? QString() : m_fullText);
}

}  // namespace velmora
