#pragma once

#include <QWidget>
#include <functional>

namespace velmora {

// A painted control that reports a left-button click (press and release inside it) to its tap
// handler. Without a handler it ignores clicks and shows the ordinary pointer. It never takes
// the keyboard focus, so the screen's stage keys keep working after a click. UI thread only.
class TappableWidget : public QWidget {
    Q_OBJECT
  public:
    explicit TappableWidget(std::function<void()> onTap, QWidget* parent = nullptr);

    bool hasTapHandler() const { return static_cast<bool>(m_onTap); }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::function<void()> m_onTap;
    bool m_pressed = false;
};

}  // namespace velmora
