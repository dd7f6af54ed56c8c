#include "widgets/kit/tap_widget.h"

#include <QMouseEvent>

namespace velmora {

TapWidget::TapWidget(std::function<void()> onTap, QWidget* parent, TapMoment moment)
    : QWidget(parent), m_onTap(std::move(onTap)), m_moment(moment) {
    setFocusPolicy(Qt::NoFocus);
}

void TapWidget::mousePressEvent(QMouseEvent* event) {
    if (!m_onTap || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    event->accept();
    if (m_moment == TapMoment::press) tap();
}

void TapWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressed || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    event->accept();
    if (m_moment == TapMoment::release && rect().contains(event->position().toPoint())) tap();
}

void TapWidget::tap() {
    // The owner may rebuild its view inside the handler and schedule this widget for deletion;
    // a copy keeps the handler alive until it returns and nothing of this object is touched after.
    const std::function<void()> onTap = m_onTap;
    onTap();
}

}  // namespace velmora
