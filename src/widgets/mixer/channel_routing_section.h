#pragma once

#include "models/app_config.h"
#include "widgets/kit/section_frame.h"

namespace velmora {

class ChannelSelector;

// "OUTPUT CHANNEL" with the click's ("MET") and the pad's ("PAD") channel selectors side by
// side, offering the device's outputs. A click reports a copy of the latest `config` with only that
// channel replaced.
class ChannelRoutingSection : public SectionFrame {
    Q_OBJECT
  public:
    explicit ChannelRoutingSection(const AppConfig& config, QWidget* parent = nullptr);

    void setConfig(const AppConfig& config);
    // Outputs of the device playing: which channels the selectors offer.
    void setOutputCount(int outputCount);

    ChannelSelector* metSelector() const { return m_met; }
    ChannelSelector* padSelector() const { return m_pad; }

  signals:
    void configProposed(const AppConfig& config);

  private:
    void report(const AppConfigChanges& changes);

    AppConfig m_config;
    ChannelSelector* m_met;
    ChannelSelector* m_pad;
};

}  // namespace velmora
