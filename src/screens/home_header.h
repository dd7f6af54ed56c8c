#pragma once

#include <QWidget>
#include <functional>

namespace velmora {

class StatusChip;

// The main screen's header: green lamp, "VELMORA", the shared tempo's chip (only while Link is
// on, with its peers), the stage view's chip "PALCO", the settings chip "AJUSTES", the phone
// remote's chip, the MIDI chip, the info chip ("by" and the developer's name, opens About) and a
// red lamp. The lamps show no state.
class HomeHeader : public QWidget {
    Q_OBJECT
  public:
    explicit HomeHeader(std::function<void()> onInfo, QWidget* parent = nullptr);
    QWidget* infoChip() const { return m_infoChip; }
    StatusChip* midiChip() const { return m_midiChip; }
    StatusChip* remoteChip() const { return m_remoteChip; }
    StatusChip* settingsChip() const { return m_settingsChip; }
    StatusChip* stageChip() const { return m_stageChip; }
    StatusChip* linkChip() const { return m_linkChip; }

  private:
    QWidget* m_infoChip;
    StatusChip* m_midiChip;
    StatusChip* m_remoteChip;
    StatusChip* m_settingsChip;
    StatusChip* m_stageChip;
    StatusChip* m_linkChip;
};

}  // namespace velmora
