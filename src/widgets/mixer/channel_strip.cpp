/*
 * Translates between a whole-number level and a fader position, in both directions. A fader
 * movement passes through valueAt() and leaves as valueMoved(), without changing m_value or the
 * readout. A value from the owner passes through positionOf() to the fader and is printed in the
 * readout.
 */
#include "widgets/mixer/channel_strip.h"

#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "desktop/display_fonts.h"
#include "widgets/kit/styled_label.h"
#include "widgets/kit/vertical_fader.h"

namespace velmora {
namespace {
constexpr int kSpacing = 6;

QLabel* centredLabel(const QString& text, QRgb colour, const QFont& font, QWidget* parent) {
    auto* label = styledLabel(text, font, QColor::fromRgba(colour), parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}
}  // namespace

// The Parameter is held by reference, not copied, so it must outlive the strip.
ChannelStrip::ChannelStrip(const QString& label, const Parameter& level, int value, QRgb color,
                           QWidget* parent)
    : QWidget(parent), m_level(level), m_value(value) {
    setFocusPolicy(Qt::NoFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);
    QLabel* caption =
        centredLabel(label, color, DisplayFonts::monospace(9, QFont::Bold, 1.5), this);
    caption->setObjectName(QStringLiteral("stripLabel"));
    column->addWidget(caption);

    m_fader = new VerticalFader(positionOf(value), QColor::fromRgba(color), this);
    connect(m_fader, &VerticalFader::moved, this,
            [this](double position) { emit valueMoved(valueAt(position)); });
    // The stretch gives the fader the height that the caption and the readout leave over.
    column->addWidget(m_fader, 1, Qt::AlignHCenter);

    m_readout = centredLabel(QString::number(value), ChannelStrip::kDefaultColor,
                             DisplayFonts::monospace(11, QFont::Bold), this);
    m_readout->setObjectName(QStringLiteral("stripValue"));
    column->addWidget(m_readout);
}

double ChannelStrip::positionOf(int value) const {
    // Clamping comes first, so a value beyond the range rests the fader at an end. The range must
    // not be empty, as its width is the divisor.
    return (m_level.clamp(value) - m_level.minimum) * VerticalFader::kMaximum /
           (m_level.maximum - m_level.minimum);
}

int ChannelStrip::valueAt(double position) const {
    // Multiplied before divided, so a whole or half position of a 0..100 level stays exact;
    // std::lround rounds halves away from zero: 69.5 gives 70.
    const double value =
        m_level.minimum + position * (m_level.maximum - m_level.minimum) / VerticalFader::kMaximum;
    // Clamped after rounding, so the reported number stays within the level's range whatever
    // position the fader sends.
    return static_cast<int>(m_level.clampWhole(std::lround(value)));
}

void ChannelStrip::setValue(int value) {
    m_value = value;
    m_fader->setPosition(positionOf(value));
    m_readout->setText(QString::number(value));
}

QString ChannelStrip::valueText() const {
    return m_readout->text();
}

}  // namespace velmora
