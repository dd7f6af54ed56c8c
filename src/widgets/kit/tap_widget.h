#pragma once

#include <QWidget>
#include <functional>

namespace velmora {

// Base of the kit's keys: a press and release of the left button inside the widget is one tap,
// reported through the owner's callback. The key never takes keyboard focus, so the stage keys
// keep reaching the main screen after a click. UI thread.
class TapWidget : public QWidget {
    Q_OBJECT
public:
    explicit TapWidget(std::function<void()> onTap, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onTap;
    bool m_pressed = false;
};

}  // namespace velmora
