#pragma once

#include <QFont>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace velmora {

// A header's small rounded chip with a label and a lamp ("MIDI", "REMOTO"): dark while what it
// names is off, a dim green while it is on, bright for a moment at every message. A click opens
// its set-up. UI thread.
class StatusChip : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kFlashMs = 90;

    StatusChip(const QString& label, QWidget* parent = nullptr);

    void setListening(bool listening);
    // A chip whose label carries a count ("LINK · 2") grows and shrinks with it.
    void setLabel(const QString& label);
    QString label() const { return m_label; }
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
    void fitLabel();

    bool m_listening = false;
    QTimer m_flash;
    QFont m_font;
    QString m_label;
};

}  // namespace velmora
