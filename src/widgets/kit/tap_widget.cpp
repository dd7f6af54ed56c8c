#include "widgets/kit/tap_widget.h"

#include <QMetaMethod>
#include <QMouseEvent>

namespace velmora {

TapWidget::TapWidget(QWidget* parent, TapMoment moment) : QWidget(parent), m_moment(moment) {
    setFocusPolicy(Qt::NoFocus);
}

bool TapWidget::hasTapHandler() const {
    return isSignalConnected(QMetaMethod::fromSignal(&TapWidget::tapped));
}

void TapWidget::showHandWhileTappable() {
    m_handWhileTappable = true;
    followTapHandler();
}

void TapWidget::followTapHandler() {
    if (!m_handWhileTappable) return;
    if (hasTapHandler()) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
}

void TapWidget::connectNotify(const QMetaMethod& signal) {
    QWidget::connectNotify(signal);
    if (signal == QMetaMethod::fromSignal(&TapWidget::tapped)) followTapHandler();
}

void TapWidget::disconnectNotify(const QMetaMethod& signal) {
    QWidget::disconnectNotify(signal);
    // An invalid method stands for every signal at once. A receiver being destroyed reports its
    // disconnection while it still holds the connection, and its lock, so the check waits for the
    // event loop.
    if (!signal.isValid() || signal == QMetaMethod::fromSignal(&TapWidget::tapped)) {
        QMetaObject::invokeMethod(this, &TapWidget::followTapHandler, Qt::QueuedConnection);
    }
}

void TapWidget::mousePressEvent(QMouseEvent* event) {
    if (!hasTapHandler() || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    event->accept();
    if (m_moment == TapMoment::press) emit tapped();
}

void TapWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressed || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    event->accept();
    if (m_moment == TapMoment::release && rect().contains(event->position().toPoint())) {
        emit tapped();
    }
}

}  // namespace velmora
