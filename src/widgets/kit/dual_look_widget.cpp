#include "widgets/kit/dual_look_widget.h"

#include <QPainter>

namespace velmora {

DualLookWidget::DualLookWidget(bool on, int transitionMs, QWidget* parent)
    : TapWidget(parent, TapMoment::press), m_transition(transitionMs, on) {
    connect(&m_transition, &LookTransition::progressChanged, this, [this](qreal progress) {
        lookProgressChanged(progress);
        update();
    });
}

int DualLookWidget::lookRenderCount() const {
    return m_offLook.renderCount() + m_onLook.renderCount();
}

void DualLookWidget::invalidateLooks() {
    m_offLook.invalidate();
    m_onLook.invalidate();
    update();
}

void DualLookWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF box(rect());
    const qreal progress = m_transition.progress();
    // The on look is drawn over the off look at the progress' opacity: for opaque faces that is
    // exactly a linear blend of the two.
    if (progress < 1) m_offLook.paint(painter, box, [this](QPainter& p) { renderLook(p, false); });
    if (progress > 0) {
        painter.setOpacity(progress);
        m_onLook.paint(painter, box, [this](QPainter& p) { renderLook(p, true); });
    }
}

void DualLookWidget::resizeEvent(QResizeEvent* event) {
    TapWidget::resizeEvent(event);
    update();
}

}  // namespace velmora
