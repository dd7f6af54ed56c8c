#pragma once

#include <QWidget>
#include <functional>

namespace velmora {

// Base of the painted controls: a press and release of the left button inside the widget is one
// tap, reported to the owner's handler. Without a handler it ignores clicks, which pass on to
// its parent. It never takes the keyboard focus, so the stage keys keep reaching the main screen
// after a click. UI thread.
class TapWidget : public QWidget {
    Q_OBJECT
public:
    explicit TapWidget(std::function<void()> onTap, QWidget* parent = nullptr);

    bool hasTapHandler() const { return static_cast<bool>(m_onTap); }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onTap;
    bool m_pressed = false;
};

}  // namespace velmora
