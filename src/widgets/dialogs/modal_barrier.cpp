/*
 * Covers its host with a translucent layer and accepts the mouse presses and releases that reach
 * it. An event filter on the host keeps the two the same size.
 */
#include "widgets/dialogs/modal_barrier.h"
#include "widgets/kit/palette.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace velmora {
namespace {
// Black at about 54 % keeps the screen behind readable but clearly inactive.
const QColor kBarrierColour = QColor::fromRgba(kit::kBarrier);
}  // namespace

ModalBarrier::ModalBarrier(QWidget* host) : QWidget(host) {
    setObjectName(QStringLiteral("ModalBarrier"));
    setGeometry(host->rect());
    host->installEventFilter(this);
    // Raises it only above the siblings that exist now; a dialog meant to sit on top must be
    // raised or created later.
    raise();
}

bool ModalBarrier::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void ModalBarrier::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), kBarrierColour);
}

void ModalBarrier::mousePressEvent(QMouseEvent* event) {
    // An ignored press would travel on to the host.
    event->accept();
}

void ModalBarrier::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

}  // namespace velmora
