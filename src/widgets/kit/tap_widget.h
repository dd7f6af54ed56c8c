#pragma once

#include <QWidget>
#include <functional>

namespace velmora {

// Base of the painted controls: a tap of the left button, reported to the owner's handler.
// Instrument keys tap on the press, as hardware keys do: the moment counts (tap tempo) and a
// press that slides off still counts. Other controls tap on a release inside the widget, so a
// press can be taken back by sliding off. Without a handler it ignores clicks, which pass on to
// its parent. It never takes the keyboard focus, so the stage keys keep reaching the main screen
// after a click. UI thread.
class TapWidget : public QWidget {
    Q_OBJECT
  public:
    enum class TapMoment { release, press };

    explicit TapWidget(std::function<void()> onTap, QWidget* parent = nullptr,
                       TapMoment moment = TapMoment::release);

    bool hasTapHandler() const { return static_cast<bool>(m_onTap); }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void tap();

    std::function<void()> m_onTap;
    TapMoment m_moment;
    bool m_pressed = false;
};

}  // namespace velmora
