/*
 * Keeps a shadow widget just beneath another widget by watching that widget's events. Each
 * relevant event leads to `follow`, which copies geometry, stacking and visibility; painting then
 * draws the blurred outline through a cache. Both widgets must share a parent, since the geometry
 * is copied in the parent's coordinates.
 */
#include "widgets/kit/shadow_underlay.h"
#include "widgets/kit/stacked_layer.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

namespace velmora {

// The margin is the layer's reach rounded up, so a reach of 5.3 leaves 6 pixels on every side for
// the blur.
ShadowUnderlay::ShadowUnderlay(QWidget* target, const GlowLayer& layer,
                               std::function<QPainterPath(const QSizeF&)> shape)
    : QWidget(target->parentWidget()),
      m_target(target),
      m_layer(layer),
      m_shape(std::move(shape)),
      m_margin(static_cast<int>(std::ceil(layer.reach()))) {
    markAsStackedLayer(*this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    target->installEventFilter(this);
    // Lives as long as its target; until the target has a parent it stays hidden and unowned.
    connect(target, &QObject::destroyed, this, &QObject::deleteLater);
    follow();
}

bool ShadowUnderlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_target) {
        switch (event->type()) {
            case QEvent::ParentChange:
                // `setParent` hides a widget, so `follow` has to run afterwards to show it again.
                setParent(m_target->parentWidget());
                follow();
                break;
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ZOrderChange:
                follow();
                break;
            default:
                break;
        }
    }
    // The events are only observed; the target still receives them.
    return QWidget::eventFilter(watched, event);
}

void ShadowUnderlay::follow() {
    // `m_target` becomes null by itself once the target is destroyed, so it is tested before use.
    if (!m_target || !parentWidget() || m_target->parentWidget() != parentWidget()) {
        hide();
        return;
    }
    const QRect area = m_target->geometry().adjusted(-m_margin, -m_margin, m_margin, m_margin);
    if (geometry() != area) setGeometry(area);
    stackUnder(m_target);
    setVisible(m_target->isVisible());
}

void ShadowUnderlay::paintEvent(QPaintEvent*) {
    if (!m_target) return;
    QPainter painter(this);
    m_look.paint(painter, QRectF(rect()), [this](QPainter& p) {
        // The outline is in the target's coordinates, and this widget begins one margin further up
        // and left; the shift brings the two back in line.
        const QPainterPath outline =
            m_shape(QSizeF(m_target->size())).translated(m_margin, m_margin);
        SoftShadow::paint(p, outline, m_layer);
    });
}

}  // namespace velmora
