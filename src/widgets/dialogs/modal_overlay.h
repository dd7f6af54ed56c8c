#pragma once

#include <QWidget>

namespace velmora {

// A modal layer over a screen: dims it, centres one content box on it and takes every key and
// click while open, so the stage keys do nothing behind a dialog. A click outside the box closes
// the layer when `dismissible`, and so does Escape. Content with a focus proxy (a field to type
// into) gets the keyboard focus as the layer opens; keys it does not use still stop at the layer.
// Reports closed() once, however that happened, then deletes itself. UI thread only.
class ModalOverlay : public QWidget {
    Q_OBJECT
  public:
    ModalOverlay(QWidget* screen, QWidget* content, bool dismissible);

    // Opens over `screen`.
    static ModalOverlay* open(QWidget* screen, QWidget* content, bool dismissible);
    QWidget* content() const { return m_content; }

  public slots:
    void dismiss();

  signals:
    void closed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void placeContent();

    QWidget* m_content;
    bool m_dismissible;
    bool m_closing = false;
};

}  // namespace velmora
