#pragma once

#include <QWidget>

namespace velmora {

// Base of the painted controls: a tap of the left button, reported by tapped().
// Instrument keys tap on the press, as hardware keys do: the moment counts (tap tempo) and a
// press that slides off still counts. Other controls tap on a release inside the widget, so a
// press can be taken back by sliding off. While nothing is connected to tapped() it ignores
// clicks, which pass on to its parent. It never takes the keyboard focus, so the stage keys keep
// reaching the main screen after a click. UI thread.
class TapWidget : public QWidget {
    Q_OBJECT
  public:
    enum class TapMoment { release, press };

    explicit TapWidget(QWidget* parent = nullptr, TapMoment moment = TapMoment::release);

    // Something is connected to tapped(), so clicks are taken.
    bool hasTapHandler() const;

  signals:
    // A receiver may rebuild its view and schedule this widget for deletion (deleteLater).
    void tapped();

  protected:
    // The pointer turns into a hand over the widget while clicks are taken.
    void showHandWhileTappable();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

  private:
    void followTapHandler();

    TapMoment m_moment;
    bool m_pressed = false;
    bool m_handWhileTappable = false;
};

}  // namespace velmora
