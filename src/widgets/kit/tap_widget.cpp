#include "widgets/kit/tap_widget.h"

#include <QMouseEvent>

namespace velmora {

TapWidget::TapWidget(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), m_onTap(std::move(onTap)) {
    setFocusPolicy(Qt::NoFocus);
}

void TapWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    event->accept();
}

void TapWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = false;
    event->accept();
    if (!rect().contains(event->position().toPoint())) return;
    // The owner may rebuild (or even schedule the removal of) this widget inside the callback,
    // so nothing of this object is touched after it.
    const auto onTap = m_onTap;
    if (onTap) onTap();
}

}  // namespace velmora
