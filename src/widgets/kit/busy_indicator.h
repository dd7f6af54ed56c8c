#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace velmora {

// A circular, indefinitely turning busy indicator.
class BusyIndicator : public QWidget {
    Q_OBJECT
  public:
    explicit BusyIndicator(QColor color, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {40, 40}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    // It turns only while it can be seen: a hidden indicator costs no wake-ups.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QColor m_color;
    QTimer m_timer;
    int m_angle = 0;
};

}  // namespace velmora
