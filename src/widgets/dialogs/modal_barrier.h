#pragma once

#include <QColor>
#include <QWidget>

namespace velmora {

// A dimming layer over the whole of `host` while a modal dialog is open above it. It swallows
// every mouse click so nothing behind it reacts, and follows the host's size. UI thread only.
class ModalBarrier : public QWidget {
    Q_OBJECT
  public:
    explicit ModalBarrier(QWidget* host);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace velmora
