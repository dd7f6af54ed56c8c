/*
 * Dims a screen with a child widget that centres one content box on it and closes through a single
 * path, dismiss(). One event filter serves two objects: a resize of the parent refits the layer
 * and re-centres the box, while a layout request from the content just re-centres it. A press on
 * the barrier and Escape both lead to dismiss().
 */
#include "widgets/dialogs/modal_overlay.h"
#include "widgets/kit/palette.h"
#include "widgets/kit/stacked_layer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace velmora {
namespace {
const QColor kBarrier = QColor::fromRgba(kit::kBarrier);
}

ModalOverlay::ModalOverlay(QWidget* screen, QWidget* content, bool dismissible)
    : QWidget(screen), m_content(content), m_dismissible(dismissible) {
    setObjectName(QStringLiteral("ModalOverlay"));
    markAsStackedLayer(*this);
    setFocusPolicy(Qt::StrongFocus);
    m_content->setParent(this);
    screen->installEventFilter(this);
    m_content->installEventFilter(this);
    setGeometry(screen->rect());
    placeContent();
}

ModalOverlay* ModalOverlay::open(QWidget* screen, QWidget* content, bool dismissible) {
    auto* overlay = new ModalOverlay(screen, content, dismissible);
    overlay->show();
    overlay->raise();
    // Focus set on content with a proxy passes on to that proxy; content without one leaves the
    // keys with the layer itself.
    QWidget* typing = content->focusProxy() ? content : overlay;
    typing->setFocus(Qt::PopupFocusReason);
    return overlay;
}

void ModalOverlay::dismiss() {
    // The object lives on until its deferred deletion, so a second call can arrive; it must not
    // emit closed() again.
    if (m_closing) return;
    m_closing = true;
    hide();
    // Give the keys back to the screen the overlay covered.
    if (parentWidget()) parentWidget()->setFocus(Qt::OtherFocusReason);
    emit closed();
    // Deferred because dismiss() can run inside this widget's own event handlers. The content is a
    // child and is deleted too.
    deleteLater();
}

bool ModalOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        placeContent();
    } else if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        placeContent();
    }
    return QWidget::eventFilter(watched, event);
}

void ModalOverlay::placeContent() {
    const QSize size = m_content->sizeHint().expandedTo(m_content->minimumSize());
    m_content->resize(size);
    // A 360 wide box on a 1000 wide layer lands at x = 320.
    m_content->move((width() - size.width()) / 2, (height() - size.height()) / 2);
}

void ModalOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kBarrier);
}

void ModalOverlay::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // Presses the box itself does not use arrive here too; only the barrier dismisses.
    const bool outside = !m_content->geometry().contains(event->position().toPoint());
    if (m_dismissible && outside) dismiss();
}

void ModalOverlay::keyPressEvent(QKeyEvent* event) {
    // Every key stops here: nothing behind the dialog may react while it is open.
    event->accept();
    if (m_dismissible && event->key() == Qt::Key_Escape) dismiss();
}

}  // namespace velmora
