/*
 * Shows the two fade times and the key-change switch, and turns taps into proposals. A tap changes
 * a copy of m_inputs and emits it; m_inputs and the labels change only when the owner answers
 * through setInputs(). Both times share the range of params::padFadeIn, the fall included.
 * addControl() has to run for both times, and the toggle has to exist, before updateParts(), which
 * uses every part unchecked.
 */
#include "widgets/pad/pad_swell_row.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <cmath>

#include "desktop/display_fonts.h"
#include "models/parameter_table.h"
#include "widgets/kit/mini_arrow_button.h"
#include "widgets/kit/palette.h"
#include "widgets/kit/ridi_toggle_row.h"
#include "widgets/kit/styled_label.h"

namespace velmora {
namespace {

constexpr qreal kCaptionSize = 9;
constexpr int kCaptionWeight = 700;
constexpr qreal kCaptionSpacing = 1.5;
constexpr qreal kValueSize = 11;
constexpr int kValueWeight = 600;
constexpr int kCaptionGap = 6;
constexpr int kControlGap = 16;
constexpr double kFineStep = 0.25;
constexpr double kCoarseStep = 1.0;
constexpr double kFineUpTo = 2.0;
// Steps land on their grid; the range's floor (0.35 s) sits off it.
constexpr double kGridTolerance = 1e-9;

// The range's floor, since it prints with two decimals: "0,35 s" is longer than "12 s".
QString widestValue() {
    return PadSwellRow::secondsText(params::padFadeIn.minimum);
}

}  // namespace

// Moves to the next multiple of the step rather than adding the step, so a value off the grid
// joins it at the first tap. Up from 0.35: 0.35 / 0.25 = 1.4, floor 1, plus 1, times 0.25 gives
// 0.5. Down from 0.5: 2 - 1 = 1 gives 0.25, which the final clamp lifts back to 0.35. Direction 0
// only clamps.
double PadSwellRow::stepped(double seconds, int direction) {
    const Parameter& range = params::padFadeIn;
    const double from = range.clamp(seconds);
    double next = from;
    if (direction > 0) {
        // Exactly 2 counts as coarse going up, so it leads to 3. The tolerance makes a value a
        // hair under a grid point count as on it: 2.9999999999 goes to 4 instead of creeping to 3.
        const double step = from < kFineUpTo - kGridTolerance ? kFineStep : kCoarseStep;
        next = (std::floor(from / step + kGridTolerance) + 1.0) * step;
    } else if (direction < 0) {
        // Here exactly 2 counts as fine: ceil(8) - 1 = 7 gives 1.75. From 3 the coarse step gives
        // 2, so the way down meets the same values as the way up.
        const double step = from > kFineUpTo + kGridTolerance ? kCoarseStep : kFineStep;
        next = (std::ceil(from / step - kGridTolerance) - 1.0) * step;
    }
    return range.clamp(next);
}

QString PadSwellRow::secondsText(double seconds) {
    // Two decimals guarantee a point, where the trimming of zeros stops: "10.00" becomes "10." and
    // then "10", never "1". QString::number() ignores the locale, so the point is there to be
    // swapped for the comma.
    QString text = QString::number(seconds, 'f', 2);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text + QStringLiteral(" s");
}

PadSwellRow::PadSwellRow(const Inputs& inputs, QWidget* parent)
    : QWidget(parent), m_inputs(inputs) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kCaptionGap);
    addControl(true, QStringLiteral("SUBIDA"));
    row->addSpacing(kControlGap);
    addControl(false, QStringLiteral("DESCIDA"));
    row->addSpacing(kControlGap);
    m_onChange = new RidiToggleRow(QStringLiteral("NA TROCA"), m_inputs.swellOnChange);
    m_onChange->setObjectName(QStringLiteral("padSwellOnChange"));
    m_onChange->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The copy is taken at the time of the tap, so the proposal carries the latest fade times
    // along with the new switch state.
    connect(m_onChange, &RidiToggleRow::toggled, this, [this](bool on) {
        Inputs proposed = m_inputs;
        proposed.swellOnChange = on;
        emit swellsProposed(proposed);
    });
    row->addWidget(m_onChange);
    row->addStretch(1);
    updateParts();
}

void PadSwellRow::addControl(bool fadeIn, const QString& caption) {
    // The cast holds because the constructor installs a QHBoxLayout before its first call to this
    // method.
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->addWidget(
        styledLabel(caption, DisplayFonts::monospace(kCaptionSize, kCaptionWeight, kCaptionSpacing),
                    QColor::fromRgba(kit::kMutedText)));
    auto* down = new MiniArrowButton(BarIcon::chevronLeft, true);
    auto* value = styledLabel(QString(), DisplayFonts::monospace(kValueSize, kValueWeight),
                              QColor::fromRgba(kit::kLedAmber));
    value->setAlignment(Qt::AlignCenter);
    // As wide as the longest value, so the arrows stay put while it changes.
    const QFontMetrics metrics(value->font());
    // The candidates are the floor and a quarter second below the ceiling; with a ceiling of 12
    // the second would be "11,75 s".
    value->setMinimumWidth(
        std::max(metrics.horizontalAdvance(widestValue()),
                 metrics.horizontalAdvance(secondsText(params::padFadeIn.maximum - kFineStep))));
    auto* up = new MiniArrowButton(BarIcon::chevronRight, true);
    const QString name = fadeIn ? QStringLiteral("padFadeIn") : QStringLiteral("padFadeOut");
    down->setObjectName(name + QStringLiteral("Down"));
    up->setObjectName(name + QStringLiteral("Up"));
    value->setObjectName(name + QStringLiteral("Value"));
    connect(down, &MiniArrowButton::tapped, this, [this, fadeIn] { step(fadeIn, -1); });
    connect(up, &MiniArrowButton::tapped, this, [this, fadeIn] { step(fadeIn, +1); });
    row->addWidget(down);
    row->addWidget(value);
    row->addWidget(up);
    (fadeIn ? m_fadeInDown : m_fadeOutDown) = down;
    (fadeIn ? m_fadeInUp : m_fadeOutUp) = up;
    (fadeIn ? m_fadeInValue : m_fadeOutValue) = value;
}

MiniArrowButton* PadSwellRow::arrow(bool fadeIn, int direction) const {
    if (fadeIn) return direction > 0 ? m_fadeInUp : m_fadeInDown;
    return direction > 0 ? m_fadeOutUp : m_fadeOutDown;
}

// The reference points into the copy, so m_inputs keeps the owner's values. At an end of the range
// stepped() returns the same number and nothing is emitted.
void PadSwellRow::step(bool fadeIn, int direction) {
    Inputs proposed = m_inputs;
    double& seconds = fadeIn ? proposed.fadeInSeconds : proposed.fadeOutSeconds;
    seconds = stepped(seconds, direction);
    if (proposed != m_inputs) emit swellsProposed(proposed);
}

void PadSwellRow::setInputs(const Inputs& inputs) {
    if (inputs == m_inputs) return;
    m_inputs = inputs;
    updateParts();
}

// Writes all parts from m_inputs. An arrow is disabled once its time reaches that end of the
// range: at the floor only the up arrow works.
void PadSwellRow::updateParts() {
    const Parameter& range = params::padFadeIn;
    m_fadeInValue->setText(secondsText(m_inputs.fadeInSeconds));
    m_fadeOutValue->setText(secondsText(m_inputs.fadeOutSeconds));
    m_fadeInDown->setEnabled(m_inputs.fadeInSeconds > range.minimum);
    m_fadeInUp->setEnabled(m_inputs.fadeInSeconds < range.maximum);
    m_fadeOutDown->setEnabled(m_inputs.fadeOutSeconds > range.minimum);
    m_fadeOutUp->setEnabled(m_inputs.fadeOutSeconds < range.maximum);
    // The toggle takes label and state together, so its present label is handed back to it.
    m_onChange->setInputs(m_onChange->label(), m_inputs.swellOnChange);
}

}  // namespace velmora
