#pragma once

#include <QFont>
#include <QTimer>
#include <QWidget>

namespace velmora {

// "MIDI" in a small rounded chip with a lamp: dark while MIDI is off, a dim green while it
// listens, bright for a moment at every message. A click opens the MIDI set-up. UI thread.
class MidiChip : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kFlashMs = 90;

    explicit MidiChip(QWidget* parent = nullptr);

    void setListening(bool listening);
    bool listening() const { return m_listening; }
    // A message came in.
    void flash();
    bool flashing() const { return m_flash.isActive(); }

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    bool m_listening = false;
    QTimer m_flash;
    QFont m_font;
};

}  // namespace velmora
