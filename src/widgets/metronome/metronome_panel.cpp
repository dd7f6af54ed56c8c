/*
 * Builds the metronome controls and connects them to proposals for a changed configuration. Data
 * runs one way: setInputs() stores the inputs and hands them to the child controls, while a user's
 * action emits configProposed() with an altered copy and leaves m_inputs alone. The owner
 * therefore has to send accepted values back through setInputs() before the next action can build
 * on them. Tempo changes also emit tempoCommitted(), and taps and start/stop are passed on as
 * plain signals.
 */
#include "widgets/metronome/metronome_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <array>

#include "desktop/display_fonts.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/ridi_action_button.h"
#include "widgets/kit/ridi_button.h"
#include "widgets/kit/ridi_start_stop_button.h"
#include "widgets/kit/ridi_toggle_row.h"
#include "widgets/kit/styled_label.h"
#include "widgets/kit/well_frame.h"
#include "widgets/kit/well_selector.h"
#include "widgets/metronome/beat_lamps.h"
#include "widgets/metronome/metronome_tempo.h"
#include "widgets/metronome/rhythm_controls.h"
#include "widgets/metronome/tempo_display.h"

namespace velmora {
namespace {

// Pairs the text in the selector with the value stored in the configuration.
struct SoundEntry {
    const char* shown;
    const char* value;
};
constexpr std::array<SoundEntry, 2> kSounds = {{{"BEEP", "beep"}, {"CLICK", "click"}}};

constexpr int kSpacing = 10;
// The start key's glow reaches this far; the lamps keep clear of it so a beat never makes
// the key repaint.
constexpr int kLampsToStart = 16;
constexpr int kTapHeight = 36;
constexpr int kStartStopHeight = 42;
constexpr int kSelectorHeight = 30;
constexpr int kWellPadding = 8;
constexpr int kCaptionGap = 10;
constexpr qreal kCaptionSize = 9;
constexpr int kCaptionWeight = 700;
constexpr qreal kCaptionSpacing = 1.5;

// Keeps the order of kSounds, because pickSound() uses the picked index to look up the same array.
QStringList soundEntries() {
    QStringList entries;
    for (const SoundEntry& entry : kSounds) entries.append(QString::fromLatin1(entry.shown));
    return entries;
}

QLabel* caption(const QString& text) {
    return styledLabel(text, DisplayFonts::monospace(kCaptionSize, kCaptionWeight, kCaptionSpacing),
                       kit::rgba(kit::kText));
}

}  // namespace

MetronomePanel::MetronomePanel(Inputs inputs, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)) {
    // Widgets are created without a parent; adding them to a layout installed on a widget gives
    // them one, and with it an owner.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);

    auto* tempoBox = new WellFrame;
    auto* tempoLine = new QHBoxLayout(tempoBox);
    tempoLine->setContentsMargins(kWellPadding, kWellPadding, kWellPadding, kWellPadding);
    tempoLine->setSpacing(0);
    m_minus = new RidiButton(RidiButton::Icon::minus);
    connect(m_minus, &RidiButton::tapped, this, [this] { stepTempo(-1); });
    m_plus = new RidiButton(RidiButton::Icon::plus);
    connect(m_plus, &RidiButton::tapped, this, [this] { stepTempo(+1); });
    m_display = new TempoDisplay(m_inputs.config.bpm);
    connect(m_display, &TempoDisplay::edited, this, &MetronomePanel::typedTempo);
    tempoLine->addWidget(m_minus, 0, Qt::AlignVCenter);
    tempoLine->addWidget(m_display, 1);
    tempoLine->addWidget(m_plus, 0, Qt::AlignVCenter);
    column->addWidget(tempoBox);

    m_tap = new RidiActionButton(QStringLiteral("TAP"));
    connect(m_tap, &RidiActionButton::tapped, this, &MetronomePanel::tapPressed);
    m_tap->setFixedHeight(kTapHeight);
    column->addWidget(m_tap);

    // lampCount() and litLamp() read m_inputs, which the initialiser list has already filled.
    m_lamps = new BeatLamps(lampCount(), litLamp(), m_inputs.config.accent,
                            groupStartBits(m_inputs.config.effectiveBeatGroups()));
    column->addWidget(m_lamps);
    // The layout's own spacing of 10 counts towards the distance, so 6 more pixels make the 16
    // wanted.
    column->addSpacing(kLampsToStart - kSpacing);

    m_startStop = new RidiStartStopButton(m_inputs.running);
    connect(m_startStop, &RidiStartStopButton::tapped, this, &MetronomePanel::startStopPressed);
    m_startStop->setFixedHeight(kStartStopHeight);
    column->addWidget(m_startStop);

    auto* soundLine = new QHBoxLayout;
    soundLine->setSpacing(kCaptionGap);
    soundLine->addWidget(caption(QStringLiteral("TYPE")));
    m_sound = new WellSelector(soundEntries(), soundText());
    connect(m_sound, &WellSelector::picked, this, &MetronomePanel::pickSound);
    m_sound->setFixedHeight(kSelectorHeight);
    soundLine->addWidget(m_sound, 1);
    column->addLayout(soundLine);

    m_rhythm = new RhythmControls(m_inputs.config);
    connect(m_rhythm, &RhythmControls::changesProposed, this, &MetronomePanel::propose);
    column->addWidget(m_rhythm);

    m_metre = new RidiToggleRow(QStringLiteral("6/8"),
                                m_inputs.config.effectiveMetre() == Metre::sixEight);
    // The row shows the effective metre, but a toggle proposes only the time68 field; the other
    // settings are copied as they are.
    connect(m_metre, &RidiToggleRow::toggled, this, [this](bool on) {
        AppConfigChanges changes;
        changes.time68 = on;
        propose(changes);
    });
    column->addWidget(m_metre);
    m_accent = new RidiToggleRow(QStringLiteral("ACCENT"), m_inputs.config.accent);
    connect(m_accent, &RidiToggleRow::toggled, this, [this](bool on) {
        AppConfigChanges changes;
        changes.accent = on;
        propose(changes);
    });
    column->addWidget(m_accent);

    // The stretch takes up spare height, so the controls stay together at the top.
    column->addStretch(1);
}

QLineEdit* MetronomePanel::tempoField() const {
    return m_display->field();
}

void MetronomePanel::setInputs(const Inputs& inputs) {
    // Stored first, because lampCount(), litLamp() and soundText() below read the new values from
    // m_inputs.
    m_inputs = inputs;
    m_display->setBpm(m_inputs.config.bpm);
    m_lamps->setInputs(lampCount(), litLamp(), m_inputs.config.accent,
                       groupStartBits(m_inputs.config.effectiveBeatGroups()));
    m_startStop->setRunning(m_inputs.running);
    // The entries are the same on each call, so the selector updates its text without refilling
    // its list.
    m_sound->setInputs(soundEntries(), soundText());
    m_rhythm->setConfig(m_inputs.config);
    m_metre->setValue(m_inputs.config.effectiveMetre() == Metre::sixEight);
    m_accent->setValue(m_inputs.config.accent);
}

int MetronomePanel::lampCount() const {
    // A beat count supplied with the inputs wins over the configured metre, so the row can differ
    // from the metre the toggle shows.
    return m_inputs.beatsHeard.value_or(metreInfo(m_inputs.config.effectiveMetre()).beats);
}

std::optional<int> MetronomePanel::litLamp() const {
    // A beat index left in the inputs lights nothing while the metronome is stopped.
    return m_inputs.running ? m_inputs.currentBeat : std::nullopt;
}

QString MetronomePanel::soundText() const {
    for (const SoundEntry& entry : kSounds) {
        if (m_inputs.config.metroSound == entry.value) return QString::fromLatin1(entry.shown);
    }
    // A stored song may name a sound this version does not offer; show it as it is.
    return QString::fromStdString(m_inputs.config.metroSound);
}

void MetronomePanel::propose(const AppConfigChanges& changes) {
    emit configProposed(m_inputs.config.copyWith(changes));
}

void MetronomePanel::proposeTempo(std::int64_t bpm) {
    AppConfigChanges changes;
    changes.bpm = bpm;
    // The configuration goes out before the commit signal, so a receiver of tempoCommitted() can
    // count on the proposal having been sent.
    emit configProposed(m_inputs.config.copyWith(changes));
    emit tempoCommitted();
}

void MetronomePanel::stepTempo(std::int64_t delta) {
    // Steps count from the tempo in the last inputs, not from the last proposal: at 120, two taps
    // on plus with no setInputs() between them both propose 121. A step that clamping cancels
    // still sends both signals.
    proposeTempo(MetronomeTempo::clamp(m_inputs.config.bpm + delta));
}

void MetronomePanel::typedTempo(const QString& text) {
    const std::optional<std::int64_t> bpm = MetronomeTempo::parseTyped(text);
    // Text that does not parse or is out of range is dropped without a proposal, and the field
    // stays open for more typing.
    if (!bpm || !MetronomeTempo::inRange(*bpm)) return;
    proposeTempo(*bpm);
    // No further digit can make a valid tempo: the stage keys are the musician's again.
    if (*bpm * 10 > params::tempo.wholeMaximum()) m_display->finishEditing();
}

void MetronomePanel::pickSound(int index) {
    // The negative check comes first, as a negative index cast to std::size_t would turn into a
    // huge number. Index 1 proposes "click", which soundText() later shows as "CLICK".
    if (index < 0 || static_cast<std::size_t>(index) >= kSounds.size()) return;
    AppConfigChanges changes;
    changes.metroSound = std::string(kSounds[static_cast<std::size_t>(index)].value);
    propose(changes);
}

}  // namespace velmora
