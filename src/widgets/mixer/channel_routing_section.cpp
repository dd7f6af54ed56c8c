/*
 * Two selectors feed one stored config: a choice in either goes through report(), which emits a
 * copy of m_config with that one field replaced. Nothing is applied here, and m_config and the
 * marks change only through setConfig(). Until the owner calls it, a second choice is built on the
 * same old config as the first.
 */
#include "widgets/mixer/channel_routing_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "desktop/display_fonts.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/styled_label.h"
#include "widgets/mixer/channel_selector.h"

namespace velmora {
namespace {
constexpr QRgb kTitle = kit::kText;
constexpr int kSpacing = 6;
constexpr int kSelectorGap = 10;
}  // namespace

ChannelRoutingSection::ChannelRoutingSection(const AppConfig& config, QWidget* parent)
    : SectionFrame(parent), m_config(config) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);
    auto* title =
        styledLabel(QStringLiteral("OUTPUT CHANNEL"), DisplayFonts::monospace(9, QFont::Bold, 1.5),
                    QColor::fromRgba(kTitle), this);
    column->addWidget(title);

    m_met = new ChannelSelector(QStringLiteral("MET"), config.metChannel, this);
    m_met->setObjectName(QStringLiteral("metChannelSelector"));
    connect(m_met, &ChannelSelector::chosen, this,
            [this](OutputChannel channel) { report({.metChannel = channel}); });
    m_pad = new ChannelSelector(QStringLiteral("PAD"), config.padChannel, this);
    m_pad->setObjectName(QStringLiteral("padChannelSelector"));
    connect(m_pad, &ChannelSelector::chosen, this,
            [this](OutputChannel channel) { report({.padChannel = channel}); });
    auto* row = new QHBoxLayout;
    row->setSpacing(kSelectorGap);
    // Equal stretch factors share the row's width evenly between the two selectors.
    row->addWidget(m_met, 1);
    row->addWidget(m_pad, 1);
    column->addLayout(row);
}

void ChannelRoutingSection::setConfig(const AppConfig& config) {
    // The whole config is kept, not just the two channels, because every other field travels along
    // in the next proposal; a stale copy would carry old values back to the owner.
    m_config = config;
    m_met->setValue(config.metChannel);
    m_pad->setValue(config.padChannel);
}

void ChannelRoutingSection::setOutputCount(int outputCount) {
    m_met->setOutputCount(outputCount);
    m_pad->setOutputCount(outputCount);
}

void ChannelRoutingSection::report(const AppConfigChanges& changes) {
    emit configProposed(m_config.copyWith(changes));
}

}  // namespace velmora
