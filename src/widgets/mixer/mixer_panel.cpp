/*
 * Assembles the mixer column and acts as the single point between its sections and the owner.
 * Inputs flow down: the constructor and setInputs() hand the stored config, output count and
 * devices to the children. Proposals flow up as configProposed() or deviceChosen(), and m_inputs
 * stays unchanged until the owner answers with setInputs(). The device selector is the one child
 * that comes and goes, created and removed by showDevices() as the device list fills or empties.
 */
#include "widgets/mixer/mixer_panel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "widgets/kit/kit_style.h"
#include "widgets/mixer/channel_routing_section.h"
#include "widgets/mixer/channel_strip.h"
#include "widgets/mixer/device_selector.h"
#include "widgets/mixer/filter_section.h"

namespace velmora {
namespace {
constexpr int kSectionGap = 8;
constexpr int kStripGap = 4;

// Narrows the config's 64-bit volume to the int that the strips take; the value is not checked, so
// it must fit.
int percent(std::int64_t volume) {
    return static_cast<int>(volume);
}
}  // namespace

MixerPanel::MixerPanel(MixerPanelInputs inputs, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_column(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("MixerPanel"));
    setFocusPolicy(Qt::NoFocus);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(kSectionGap);
    // Refers to the stored member, because the inputs parameter was moved from in the initialiser
    // list.
    const AppConfig& config = m_inputs.config;

    m_met = new ChannelStrip(QStringLiteral("MET"), params::clickLevel, percent(config.metVol),
                             ChannelStrip::kDefaultColor, this);
    m_met->setObjectName(QStringLiteral("metStrip"));
    connect(m_met, &ChannelStrip::valueMoved, this,
            [this](int volume) { report({.metVol = volume}); });
    m_pad = new ChannelStrip(QStringLiteral("PAD"), params::padLevel, percent(config.padVol),
                             ChannelStrip::kDefaultColor, this);
    m_pad->setObjectName(QStringLiteral("padStrip"));
    connect(m_pad, &ChannelStrip::valueMoved, this,
            [this](int volume) { report({.padVol = volume}); });
    m_master = new ChannelStrip(QStringLiteral("MASTER"), params::masterLevel,
                                percent(config.masterVol), kit::kAccentRed, this);
    m_master->setObjectName(QStringLiteral("masterStrip"));
    connect(m_master, &ChannelStrip::valueMoved, this,
            [this](int volume) { report({.masterVol = volume}); });
    auto* strips = new QHBoxLayout;
    strips->setSpacing(kStripGap);
    strips->addWidget(m_met, 1);
    strips->addWidget(m_pad, 1);
    strips->addWidget(m_master, 1);
    // The strips get all the spare height, which lets the faders grow while the sections below
    // keep their own.
    m_column->addLayout(strips, 1);

    m_filter = new FilterSection(config, this);
    m_filter->setObjectName(QStringLiteral("filterSection"));
    // Forwarded signal to signal: the section already sends a complete config, so report() has
    // nothing to add. This relies on the section's copy being as fresh as m_inputs, which
    // setInputs() ensures by updating both.
    connect(m_filter, &FilterSection::configProposed, this, &MixerPanel::configProposed);
    m_column->addWidget(m_filter);
    m_routing = new ChannelRoutingSection(config, this);
    m_routing->setObjectName(QStringLiteral("routingSection"));
    connect(m_routing, &ChannelRoutingSection::configProposed, this, &MixerPanel::configProposed);
    m_routing->setOutputCount(m_inputs.outputCount);
    m_column->addWidget(m_routing);
    showDevices();
}

void MixerPanel::setInputs(MixerPanelInputs inputs) {
    // Replaced before any child is updated, so a proposal made from here on builds on the new
    // config.
    m_inputs = std::move(inputs);
    const AppConfig& config = m_inputs.config;
    m_met->setValue(percent(config.metVol));
    m_pad->setValue(percent(config.padVol));
    m_master->setValue(percent(config.masterVol));
    m_filter->setConfig(config);
    m_routing->setConfig(config);
    m_routing->setOutputCount(m_inputs.outputCount);
    showDevices();
}

DeviceSelector* MixerPanel::deviceSelector() const {
    return m_devices.data();
}

void MixerPanel::report(const AppConfigChanges& changes) {
    emit configProposed(m_inputs.config.copyWith(changes));
}

void MixerPanel::reportDevice(const PlaybackDevice& device) {
    const PlaybackDevice chosen = device;  // the receiver may rebuild the list it came from
    emit deviceChosen(chosen);
}

// Brings the selector in line with m_inputs.devices in three cases: no devices removes it, an
// existing one is refilled in place, and otherwise a new one is built. It may run while the
// selector is still emitting deviceChosen(), if the receiver calls setInputs() from there.
void MixerPanel::showDevices() {
    if (m_inputs.devices.empty()) {
        if (m_devices) {
            // It may be inside its own signal: let the event loop delete it.
            m_column->removeWidget(m_devices);
            m_devices->hide();
            m_devices->deleteLater();
            // Forgotten at once, although the object lives until the event loop runs: a list that
            // fills again before then gets a new selector instead of the one about to be deleted.
            m_devices = nullptr;
        }
        return;
    }
    if (m_devices) {
        m_devices->setDevices(m_inputs.devices, m_inputs.currentDevice);
        return;
    }
    m_devices = new DeviceSelector(m_inputs.devices, m_inputs.currentDevice, this);
    m_devices->setObjectName(QStringLiteral("deviceSelector"));
    connect(m_devices, &DeviceSelector::deviceChosen, this, &MixerPanel::reportDevice);
    // Appended after the routing section, so a selector built again later returns to the same
    // place at the bottom.
    m_column->addWidget(m_devices);
    // Children added after the panel is shown stay hidden until told otherwise.
    m_devices->show();
}

}  // namespace velmora
