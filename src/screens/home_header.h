#pragma once

#include <QWidget>
#include <functional>

namespace velmora {

class MidiChip;

// The main screen's header: green lamp, "VELMORA", the MIDI chip, the info chip ("by" and the
// developer's name, opens About) and a red lamp. The lamps show no state.
class HomeHeader : public QWidget {
    Q_OBJECT
  public:
    explicit HomeHeader(std::function<void()> onInfo, QWidget* parent = nullptr);
    QWidget* infoChip() const { return m_infoChip; }
    MidiChip* midiChip() const { return m_midiChip; }

  private:
    QWidget* m_infoChip;
    MidiChip* m_midiChip;
};

}  // namespace velmora
