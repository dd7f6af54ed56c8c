#pragma once

#include "models/app_config.h"
#include "widgets/kit/ridi_led_tri_painter.h"
#include "widgets/kit/section_frame.h"

namespace velmora {

class RidiKnob;
class RidiToggleSmall;

// The pad's filters: an amber LED and "FILTER" over the "LO CUT" knob and the "SOFT" switch.
// The LED is lit while some filtering is engaged (lowCut above 0.01, the equaliser's flat
// threshold, or SOFT on). The knob reports a copy of the latest `config` with lowCut replaced
// (unrounded, 0..1) on every drag step; SOFT reports one with softPad negated. UI thread.
class FilterSection : public SectionFrame {
    Q_OBJECT
  public:
    static constexpr double kLowCutEngaged = 0.01;

    explicit FilterSection(const AppConfig& config, QWidget* parent = nullptr);

    void setConfig(const AppConfig& config);

    bool ledLit() const { return m_led.lit(); }
    RidiKnob* knob() const { return m_knob; }
    RidiToggleSmall* softSwitch() const { return m_soft; }

  signals:
    // A receiver may rebuild the panel from inside.
    void configProposed(const AppConfig& config);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void report(const AppConfigChanges& changes);

    AppConfig m_config;
    RidiLedTriPainter m_led;
    RidiKnob* m_knob;
    RidiToggleSmall* m_soft;
};

}  // namespace velmora
