#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "widgets/midi/midi_panel.h"

namespace velmora {

class StatusChip;
class MidiControl;
class StageMidiOut;

// The MIDI chip in the header and the set-up it opens, bound to the screen's MIDI control: the
// chip's lamp follows the messages, the panel shows the ports (looked at again every second
// while it is open), the channel and the pedals taught, and passes the musician's choices on.
// UI thread.
class MidiSetupFlow : public QObject {
    Q_OBJECT
  public:
    // `out` may be missing (no output choices shown).
    MidiSetupFlow(QWidget* screen, StatusChip& chip, MidiControl& control, StageMidiOut* out,
                  QObject* parent = nullptr);

    void open();
    MidiPanel* panel() const { return m_panel; }

  private:
    void refresh();

    QPointer<QWidget> m_screen;
    StatusChip& m_chip;
    MidiControl& m_control;
    QPointer<StageMidiOut> m_out;
    QPointer<MidiPanel> m_panel;
    QTimer m_rescan;
};

}  // namespace velmora
