#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "audio/playback_device.h"
#include "models/app_config.h"

class QVBoxLayout;

namespace velmora {

class ChannelRoutingSection;
class ChannelStrip;
class DeviceSelector;
class FilterSection;

// What the mixer shows.
struct MixerPanelInputs {
    AppConfig config;
    std::vector<PlaybackDevice> devices;  // in the engine's order; empty hides the device list
    std::optional<PlaybackDevice> currentDevice;
    int outputCount = 2;  // outputs of the stream playing: the channels the selectors offer
};

// The mixing desk: "MET", "PAD" and "MASTER" faders (master in red) over the filter section, the
// output-channel section and, when the engine listed devices, the output device list. A pure
// view of its latest inputs: the receiver stores each proposed configuration and calls setInputs.
// setInputs updates the controls in place, so a drag in progress carries on across rebuilds.
// UI thread.
class MixerPanel : public QWidget {
    Q_OBJECT
  public:
    explicit MixerPanel(MixerPanelInputs inputs, QWidget* parent = nullptr);

    void setInputs(MixerPanelInputs inputs);
    const MixerPanelInputs& inputs() const { return m_inputs; }

    ChannelStrip* metStrip() const { return m_met; }
    ChannelStrip* padStrip() const { return m_pad; }
    ChannelStrip* masterStrip() const { return m_master; }
    FilterSection* filterSection() const { return m_filter; }
    ChannelRoutingSection* routingSection() const { return m_routing; }
    // Null while there are no devices.
    DeviceSelector* deviceSelector() const;

  signals:
    // A copy of the inputs' configuration with the one field the musician changed.
    void configProposed(const AppConfig& config);
    void deviceChosen(const PlaybackDevice& device);

  private:
    void report(const AppConfigChanges& changes);
    void reportDevice(const PlaybackDevice& device);
    void showDevices();

    MixerPanelInputs m_inputs;
    QVBoxLayout* m_column;
    ChannelStrip* m_met;
    ChannelStrip* m_pad;
    ChannelStrip* m_master;
    FilterSection* m_filter;
    ChannelRoutingSection* m_routing;
    QPointer<DeviceSelector> m_devices;
};

}  // namespace velmora
