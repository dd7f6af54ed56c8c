/*
 * Builds the MIDI dialog once and then refreshes it in place. The constructor makes the lists, the
 * output controls if asked for, and one line of widgets per action; setInputs fills them, at first
 * from the constructor and later whenever the owner has new state. Choices leave as signals
 * carrying the item's data or the row number, and the panel keeps no copy of the inputs.
 * m_triggers, m_learn and m_clear run in parallel: the same index in each is the same row.
 */
#include "widgets/midi/midi_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "desktop/display_fonts.h"
#include "widgets/dialogs/dialog_button.h"
#include "widgets/dialogs/dialog_fields.h"
#include "widgets/kit/palette.h"
#include "widgets/kit/styled_label.h"

namespace velmora {
namespace {
constexpr int kSmallButtonWidth = 96;
// Seven pedal rows and the output choices fit a 600-pixel-high screen with the rows' buttons this
// tall; a finger still finds them.
constexpr int kRowButtonHeight = 26;
constexpr int kMidiChannels = 16;
}  // namespace

MidiPanel::MidiPanel(const Inputs& inputs, QWidget* parent)
    : DialogFrame(QStringLiteral("MIDI"), kWidth, parent) {
    setObjectName(QStringLiteral("MidiPanel"));

    auto* choices = new QGridLayout;
    choices->setHorizontalSpacing(10);
    choices->addWidget(dialogCaption(QStringLiteral("ENTRADA"), this), 0, 0);
    choices->addWidget(dialogCaption(QStringLiteral("CANAL"), this), 0, 1);
    m_ports = dialogList(this);
    m_ports->setObjectName(QStringLiteral("midiPorts"));
    m_channel = dialogList(this);
    m_channel->setObjectName(QStringLiteral("midiChannel"));
    // The item data, not the position, is the channel number sent out, with 0 for any channel.
    m_channel->addItem(QStringLiteral("Qualquer"), 0);
    for (int channel = 1; channel <= kMidiChannels; ++channel)
        m_channel->addItem(QString::number(channel), channel);
    choices->addWidget(m_ports, 1, 0);
    choices->addWidget(m_channel, 1, 1);
    choices->setColumnStretch(0, 3);
    choices->setColumnStretch(1, 1);
    column()->addLayout(choices);

    // The output controls are made only here. If the first inputs have no output, both pointers
    // stay null and setInputs passes over any output given later.
    if (inputs.output) {
        auto* output = new QGridLayout;
        output->setHorizontalSpacing(10);
        output->addWidget(dialogCaption(QStringLiteral("SAÍDA"), this), 0, 0);
        m_outPorts = dialogList(this);
        m_outPorts->setObjectName(QStringLiteral("midiOutPorts"));
        m_clockOut = dialogButton(QStringLiteral("Clock MIDI"), false, this);
        m_clockOut->setObjectName(QStringLiteral("clockOutButton"));
        // A checkable button flips itself on a click, so clicked carries the new state; the next
        // setInputs sets it to what the owner reports.
        m_clockOut->setCheckable(true);
        output->addWidget(m_outPorts, 1, 0);
        output->addWidget(m_clockOut, 1, 1);
        output->setColumnStretch(0, 3);
        output->setColumnStretch(1, 1);
        column()->addLayout(output);
        // Sends the stored data rather than the visible text, so an entry marked "(ausente)" still
        // reports the plain port name.
        connect(m_outPorts, &QComboBox::activated, this,
                [this](int index) { emit outPortChosen(m_outPorts->itemData(index).toString()); });
        connect(m_clockOut, &QPushButton::clicked, this,
                [this](bool on) { emit clockOutChosen(on); });
    }

    column()->addWidget(dialogCaption(QStringLiteral("PEDAIS"), this));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(3);
    // The number of rows and their action texts are fixed here; setInputs changes only the trigger
    // text and the buttons.
    for (int row = 0; row < static_cast<int>(inputs.rows.size()); ++row) {
        grid->addWidget(styledLabel(inputs.rows[static_cast<std::size_t>(row)].action,
                                    DisplayFonts::monospace(12, QFont::Medium),
                                    QColor::fromRgba(kit::kText), this),
                        row, 0);
        QLabel* trigger = styledLabel({}, DisplayFonts::monospace(12, QFont::Bold),
                                      QColor::fromRgba(kit::kLedAmber), this);
        trigger->setObjectName(QStringLiteral("midiTrigger"));
        QPushButton* learn = dialogButton(QStringLiteral("Aprender"), false, this);
        learn->setObjectName(QStringLiteral("learnButton"));
        QPushButton* clear = dialogButton(QStringLiteral("Limpar"), false, this);
        clear->setObjectName(QStringLiteral("clearButton"));
        for (QPushButton* button : {learn, clear})
            button->setFixedSize(kSmallButtonWidth, kRowButtonHeight);
        // The row is captured by value, so each button keeps its own number. The same signal goes
        // out while the button reads "Cancelar", so the owner has to know whether that row is
        // already learning.
        connect(learn, &QPushButton::clicked, this, [this, row] { emit learnChosen(row); });
        connect(clear, &QPushButton::clicked, this, [this, row] { emit clearChosen(row); });
        grid->addWidget(trigger, row, 1);
        grid->addWidget(learn, row, 2);
        grid->addWidget(clear, row, 3);
        m_triggers.push_back(trigger);
        m_learn.push_back(learn);
        m_clear.push_back(clear);
    }
    grid->setColumnStretch(0, 1);
    column()->addLayout(grid);
    column()->addWidget(styledLabel(
        QStringLiteral("Program Change n chama a música n + 1 do setlist."),
        DisplayFonts::monospace(11, QFont::Medium), QColor::fromRgba(kit::kMutedText), this));

    QPushButton* close = dialogButton(QStringLiteral("Fechar"), true, this);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, &MidiPanel::closeChosen);
    column()->addWidget(close);

    // Has to come after all the widgets are made, since it fills the lists and the still empty
    // trigger labels.
    setInputs(inputs);
    connect(m_ports, &QComboBox::activated, this,
            [this](int index) { emit portChosen(m_ports->itemData(index).toString()); });
    connect(m_channel, &QComboBox::activated, this,
            [this](int index) { emit channelChosen(m_channel->itemData(index).toInt()); });
}

void MidiPanel::setInputs(const Inputs& inputs) {
    {
        // Clearing and refilling moves the current index several times; blocking keeps those
        // passing states from anyone listening to the list. The braces end the block once the
        // final choice is set.
        const QSignalBlocker quiet(m_ports);
        m_ports->clear();
        m_ports->addItem(QStringLiteral("Desligado"), QString());
        m_ports->addItem(QStringLiteral("Todas as portas"), QStringLiteral("*"));
        for (const QString& port : inputs.ports) m_ports->addItem(port, port);
        // A remembered port that is not plugged in stays chosen, so it is taken when it comes.
        if (m_ports->findData(inputs.choice) < 0)
            m_ports->addItem(inputs.choice + QStringLiteral(" (ausente)"), inputs.choice);
        // The choice is in the list by now, added above if need be. With two ports plugged in and
        // a third one remembered, that one sits at index 4, after the two fixed entries and the
        // two ports.
        m_ports->setCurrentIndex(m_ports->findData(inputs.choice));
    }
    if (m_outPorts && inputs.output) {
        const Output& output = *inputs.output;
        const QSignalBlocker quiet(m_outPorts);
        m_outPorts->clear();
        // Unlike the input list, this one has no entry for all ports: MIDI goes out to one port or
        // none.
        m_outPorts->addItem(QStringLiteral("Desligado"), QString());
        for (const QString& port : output.ports) m_outPorts->addItem(port, port);
        if (m_outPorts->findData(output.choice) < 0)
            m_outPorts->addItem(output.choice + QStringLiteral(" (ausente)"), output.choice);
        m_outPorts->setCurrentIndex(m_outPorts->findData(output.choice));
        const QSignalBlocker quietKey(m_clockOut);
        // setChecked emits toggled, not clicked, so showing the owner's state does not come back
        // as clockOutChosen.
        m_clockOut->setChecked(output.clockOut);
        m_clockOut->setText(output.clockOut ? QStringLiteral("Clock MIDI: ligado")
                                            : QStringLiteral("Clock MIDI: desligado"));
    }
    {
        const QSignalBlocker quiet(m_channel);
        // findData gives -1 for a channel not in the list, such as 17; max turns that into index
        // 0, "Qualquer".
        m_channel->setCurrentIndex(std::max(0, m_channel->findData(inputs.channel)));
    }
    // Stops at the shorter of the two: given rows beyond those built are ignored, and built rows
    // without new data keep their last texts.
    for (std::size_t row = 0; row < m_triggers.size() && row < inputs.rows.size(); ++row) {
        const Row& given = inputs.rows[row];
        // Learning comes first, so a row that already has a trigger shows the prompt until
        // learning ends.
        m_triggers[row]->setText(given.learning            ? QStringLiteral("pise o pedal…")
                                 : given.trigger.isEmpty() ? QStringLiteral("—")
                                                           : given.trigger);
        m_learn[row]->setText(given.learning ? QStringLiteral("Cancelar")
                                             : QStringLiteral("Aprender"));
        // Depends on the trigger alone, so a taught pedal can be cleared even while its row is
        // learning.
        m_clear[row]->setEnabled(!given.trigger.isEmpty());
    }
}

}  // namespace velmora
