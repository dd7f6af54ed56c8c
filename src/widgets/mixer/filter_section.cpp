/*
 * Ties a knob, a switch and a painted LED to one stored config. Turning or tapping goes through
 * report(), which emits a changed copy of m_config and leaves the stored one as it is. setConfig()
 * then brings the knob, the switch and the LED in line with what the owner accepted. The LED and
 * the title are not child widgets: paintEvent() draws them in the space that the constructor
 * reserves at the top of the column.
 */
#include "widgets/mixer/filter_section.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "desktop/display_fonts.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/ridi_knob.h"
#include "widgets/kit/ridi_toggle_small.h"

namespace velmora {
namespace {
constexpr int kLedSide = 8;
constexpr int kHeaderHeight = 12;
constexpr int kLedTextGap = 6;
constexpr int kSpacing = 6;

bool filtering(const AppConfig& config) {
    // The comparison is strict: a lowCut of exactly 0.01 leaves the LED dark unless softPad is on.
    return config.lowCut > FilterSection::kLowCutEngaged || config.softPad;
}

QString softStateText(bool on) {
    return on ? QStringLiteral("ON") : QStringLiteral("OFF");
}

QFont headerFont() {
    return DisplayFonts::monospace(9, QFont::Bold, 1.5);
}
}  // namespace

FilterSection::FilterSection(const AppConfig& config, QWidget* parent)
    : SectionFrame(parent), m_config(config), m_led(filtering(config), kit::kLedAmber) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);
    // The header row is painted; this keeps its place.
    column->addSpacing(kHeaderHeight);

    m_knob = new RidiKnob(QStringLiteral("LO CUT"), config.lowCut, kit::kAccentRed, this);
    m_knob->setObjectName(QStringLiteral("lowCutKnob"));
    connect(m_knob, &RidiKnob::turned, this, [this](double lowCut) { report({.lowCut = lowCut}); });
    m_soft = new RidiToggleSmall(QStringLiteral("SOFT"), softStateText(config.softPad),
                                 config.softPad, kit::kLedAmber, this);
    m_soft->setObjectName(QStringLiteral("softSwitch"));
    connect(m_soft, &RidiToggleSmall::tapped, this,
            [this] { report({.softPad = !m_config.softPad}); });
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_knob, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_soft, 0, Qt::AlignVCenter);
    row->addStretch(1);
    column->addLayout(row);
}

void FilterSection::setConfig(const AppConfig& config) {
    m_config = config;
    m_knob->setValue(config.lowCut);
    m_soft->setInputs(QStringLiteral("SOFT"), softStateText(config.softPad), config.softPad,
                      kit::kLedAmber);
    // The LED is part of this widget's own painting, so a change needs update() here. Calls that
    // leave its state alone, such as most steps of a knob drag, skip that repaint.
    if (m_led.lit() != filtering(config)) {
        m_led.setLit(filtering(config));
        update();
    }
}

void FilterSection::report(const AppConfigChanges& changes) {
    emit configProposed(m_config.copyWith(changes));
}

void FilterSection::paintEvent(QPaintEvent* event) {
    // The frame goes first, so that the LED and the title are drawn on top of it.
    SectionFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres the LED in the header row: (12 - 8) / 2 = 2 pixels below the padding.
    const int ledTop = kPadding + (kHeaderHeight - kLedSide) / 2;
    m_led.paint(painter, QRectF(kPadding, ledTop, kLedSide, kLedSide));
    painter.setFont(headerFont());
    painter.setPen(kit::rgba(kit::kText));
    painter.drawText(QRect(kPadding + kLedSide + kLedTextGap, kPadding, width(), kHeaderHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("FILTER"));
}

}  // namespace velmora
