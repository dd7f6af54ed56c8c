/*
 * Connects the MIDI status chip and the MIDI setup panel to the input control and an optional
 * output. A click on the chip opens the panel in a modal overlay; the panel's signals go to the
 * control or the output, and their change signals come back through `refresh()`, which rebuilds
 * the panel's whole input from current state. The panel is therefore handed a snapshot and this
 * code keeps no copy of the settings. Port rescans on a timer run from the opening of the overlay
 * until it closes.
 */
#include "screens/midi_setup_flow.h"

#include <array>

#include "services/midi/midi_output.h"
#include "stage/midi_control.h"
#include "stage/stage_midi_out.h"
#include "widgets/dialogs/modal_overlay.h"
#include "widgets/kit/status_chip.h"
#include "widgets/midi/midi_panel.h"

namespace velmora {
namespace {

// The position here is the row number the panel reports back, so row 2 is `toggleClick`.
// `inputsOf()` fills the rows in this same order, which keeps label, trigger and action together.
constexpr std::array<std::pair<MidiAction, const char*>, kMidiActionCount> kRows = {{
    {MidiAction::nextSong, "Próxima música"},
    {MidiAction::previousSong, "Música anterior"},
    {MidiAction::toggleClick, "Liga/desliga o click"},
    {MidiAction::stopAll, "Para tudo (Esc)"},
    {MidiAction::tapTempo, "Tap tempo"},
    {MidiAction::nextSection, "Próxima seção"},
    {MidiAction::restartSection, "Reiniciar seção"},
}};

// An action without a trigger gives an empty text; a control change numbered 64 gives "CC 64".
// Kinds other than control and program change are shown as notes.
QString triggerText(const std::optional<MidiTrigger>& trigger) {
    if (!trigger) return {};
    switch (trigger->kind) {
        case MidiMessage::Kind::controlChange:
            return QStringLiteral("CC %1").arg(trigger->number);
        case MidiMessage::Kind::programChange:
            return QStringLiteral("Programa %1").arg(trigger->number);
        default:
            return QStringLiteral("Nota %1").arg(trigger->number);
    }
}

MidiPanel::Inputs inputsOf(const MidiControl& control, const MidiInput& input,
                           const StageMidiOut* out) {
    MidiPanel::Inputs inputs;
    // Without an output, `inputs.output` is left as it was constructed.
    if (out) {
        inputs.output = MidiPanel::Output{out->output().ports(), out->output().port(),
                                          out->output().connected(), out->clockOut()};
    }
    inputs.ports = input.ports();
    inputs.choice = input.choice();
    inputs.channel = control.mapping().channel();
    for (const auto& [action, label] : kRows)
        inputs.rows.push_back({QString::fromUtf8(label),
                               triggerText(control.mapping().trigger(action)),
                               control.mapping().learning() == action});
    return inputs;
}

}  // namespace

MidiSetupFlow::MidiSetupFlow(QWidget* screen, StatusChip& chip, MidiControl& control,
                             StageMidiOut* out, QObject* parent)
    : QObject(parent), m_screen(screen), m_chip(chip), m_control(control), m_out(out) {
    if (m_out) connect(m_out, &StageMidiOut::changed, this, &MidiSetupFlow::refresh);
    // Set once by hand, since the signals connected here only report later changes.
    m_chip.setListening(!m_control.input().choice().isEmpty());
    connect(&m_control, &MidiControl::activity, &m_chip, &StatusChip::flash);
    connect(&m_chip, &StatusChip::clicked, this, &MidiSetupFlow::open);
    connect(&m_control, &MidiControl::mappingChanged, this, &MidiSetupFlow::refresh);
    connect(&m_control.input(), &MidiInput::portsChanged, this, &MidiSetupFlow::refresh);
    m_rescan.setInterval(MidiInput::kRescanMs);
    connect(&m_rescan, &QTimer::timeout, &m_control.input(), &MidiInput::rescan);
    connect(&m_rescan, &QTimer::timeout, this, [this] {
        if (m_out) m_out->output().rescan();
    });
}

void MidiSetupFlow::refresh() {
    m_chip.setListening(!m_control.input().choice().isEmpty());
    if (m_panel) m_panel->setInputs(inputsOf(m_control, m_control.input(), m_out));
}

void MidiSetupFlow::open() {
    if (!m_screen || m_panel) return;
    // Scanned before the panel is built, so its first content already lists the ports found now.
    m_control.input().rescan();
    if (m_out) m_out->output().rescan();
    auto* panel = new MidiPanel(inputsOf(m_control, m_control.input(), m_out));
    m_panel = panel;
    ModalOverlay* overlay = ModalOverlay::open(m_screen, panel, true);
    // A learn still waiting ends with the overlay, so a later MIDI message is not taken as a
    // trigger with no panel to show it.
    connect(overlay, &ModalOverlay::closed, this, [this] {
        m_rescan.stop();
        m_control.cancelLearning();
    });
    // Becomes null if the overlay is destroyed first, so the close handler never calls into a
    // deleted object.
    const QPointer<ModalOverlay> guard(overlay);
    m_rescan.start();
    connect(panel, &MidiPanel::portChosen, this, [this](const QString& choice) {
        m_control.choosePort(choice);
        refresh();
    });
    connect(panel, &MidiPanel::channelChosen, &m_control, &MidiControl::chooseChannel);
    connect(panel, &MidiPanel::outPortChosen, this, [this](const QString& port) {
        if (m_out) m_out->choosePort(port);
    });
    connect(panel, &MidiPanel::clockOutChosen, this, [this](bool on) {
        if (m_out) m_out->chooseClockOut(on);
    });
    // The same button starts and cancels: choosing row 2 twice first learns `toggleClick`, then
    // cancels it, while choosing another row moves the learning there.
    connect(panel, &MidiPanel::learnChosen, this, [this](int row) {
        const MidiAction action = kRows[static_cast<std::size_t>(row)].first;
        if (m_control.mapping().learning() == action)
            m_control.cancelLearning();
        else
            m_control.learn(action);
    });
    connect(panel, &MidiPanel::clearChosen, this,
            [this](int row) { m_control.clear(kRows[static_cast<std::size_t>(row)].first); });
    connect(panel, &MidiPanel::closeChosen, this, [guard] {
        if (guard) guard->dismiss();
    });
}

}  // namespace velmora
