#pragma once

#include <QWidget>
#include <functional>

namespace velmora {

class StatusChip;

// The main screen's header: green lamp, "VELMORA", the phone remote's chip, the MIDI chip, the info
// chip ("by" and the developer's name, opens About) and a red lamp. The lamps show no state.
class HomeHeader : public QWidget {
    Q_OBJECT
  public:
    explicit HomeHeader(std::function<void()> onInfo, QWidget* parent = nullptr);
    QWidget* infoChip() const { return m_infoChip; }
    StatusChip* midiChip() const { return m_midiChip; }
    StatusChip* remoteChip() const { return m_remoteChip; }

  private:
    QWidget* m_infoChip;
    StatusChip* m_midiChip;
    StatusChip* m_remoteChip;
};

}  // namespace velmora
