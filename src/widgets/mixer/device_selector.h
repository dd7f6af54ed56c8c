#pragma once

#include <optional>
#include <vector>

#include "audio/playback_device.h"
#include "widgets/kit/section_frame.h"

class QComboBox;

namespace velmora {

// "OUTPUT" over a drop-down list of the engine's output devices, one entry per device in list
// order, keyed by device id. Names are cut with an ellipsis to the list's width (the whole name
// is the entry's tooltip); the system default device's name is green. The chosen entry is the
// first one with the id of `currentDevice`, or the first entry without one. Picking an entry
// reports the first device with that id. The list never takes the keyboard focus, and ignores
// the scroll wheel so that scrolling past it cannot switch the output. UI thread.
class DeviceSelector : public SectionFrame {
    Q_OBJECT
  public:
    DeviceSelector(std::vector<PlaybackDevice> devices, std::optional<PlaybackDevice> currentDevice,
                   QWidget* parent = nullptr);

    void setDevices(std::vector<PlaybackDevice> devices,
                    std::optional<PlaybackDevice> currentDevice);

    QComboBox* list() const { return m_list; }

  signals:
    // A receiver may hand new devices from inside.
    void deviceChosen(const PlaybackDevice& device);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void fill();
    int chosenRow() const;
    void elideNames();
    void showChosenColour();
    void picked(int index);

    std::vector<PlaybackDevice> m_devices;
    std::optional<PlaybackDevice> m_current;
    QComboBox* m_list;
};

}  // namespace velmora
