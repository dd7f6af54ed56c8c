#pragma once

#include <QFont>
#include <QString>

#include "widgets/kit/look_cache.h"
#include "widgets/kit/tap_widget.h"

namespace velmora {

class GlowEffect;

// Raised text key filling the box its owner gives it; the whole rectangle takes taps. UI thread.
class RidiActionButton : public TapWidget {
    Q_OBJECT
  public:
    explicit RidiActionButton(const QString& label, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString label() const { return m_label; }
    // The face the label is painted in, for an owner that sizes the key to its label.
    static QFont labelFont();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void renderKey(QPainter& painter) const;

    QString m_label;
    GlowEffect* m_shadow;
    LookCache m_look;
};

}  // namespace velmora
