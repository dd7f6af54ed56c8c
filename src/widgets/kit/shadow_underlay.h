#pragma once

#include <QPainterPath>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "widgets/kit/look_cache.h"
#include "widgets/kit/soft_shadow.h"

namespace velmora {

// A soft shadow painted by a sibling placed just under `target`, following its geometry and
// visibility. Used where the target's descendants carry graphics effects of their own, since
// Qt cannot nest those. Transparent to the mouse. UI thread.
class ShadowUnderlay : public QWidget {
    Q_OBJECT
  public:
    // `shape` gives the target's outline for its size, in the target's coordinates.
    ShadowUnderlay(QWidget* target, const GlowLayer& layer,
                   std::function<QPainterPath(const QSizeF&)> shape);

    int renderCount() const { return m_look.renderCount(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void follow();

    QPointer<QWidget> m_target;
    GlowLayer m_layer;
    std::function<QPainterPath(const QSizeF&)> m_shape;
    LookCache m_look;
    int m_margin;
};

}  // namespace velmora
