/*
 * Shows MIDI messages as a fixed grid of rows and builds messages from the widgets again on
 * request. The constructor fills the rows and keeps no copy of its input, so the widgets
 * themselves hold the state that messages() reads. The `first` field has two meanings, bank MSB or
 * controller value, and the row's kind decides which. showKind() enables the fields that fit the
 * kind and has to run after each change of it.
 */
#include "widgets/dialogs/midi_out_rows.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

#include "desktop/display_fonts.h"
#include "widgets/kit/drop_down_style.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/styled_label.h"

namespace velmora {
namespace {

constexpr int kMaxDataByte = 127;
constexpr int kChannels = 16;
constexpr int kNone = -1;  // a bank field's "—"
// These three are positions in the kind list, so they have to match the order in which its items
// are added.
constexpr int kKindNone = 0;
constexpr int kKindProgram = 1;
constexpr int kKindControl = 2;
constexpr int kGap = 6;

QString fieldStyle() {
    return QStringLiteral(
               "QComboBox, QSpinBox { background: %1; color: %2; border: 1px solid %3;"
               " border-radius: 4px; padding: 3px 4px; }"
               "QComboBox:disabled, QSpinBox:disabled { color: %4; }")
        .arg(kit::styleColour(kit::kKeyWell), kit::styleColour(kit::kText),
             kit::styleColour(kit::kFrameBorder), kit::styleColour(kit::kMutedText));
}

// A minimum of kNone makes the field optional, with one step below 0 shown as a dash. Number
// fields start at 0, as a message must have a program or controller.
QSpinBox* byteField(int minimum, QWidget* parent) {
    auto* field = new QSpinBox(parent);
    field->setRange(minimum, kMaxDataByte);
    if (minimum == kNone) field->setSpecialValueText(QStringLiteral("\u2014"));
    return field;
}

QLabel* caption(const QString& text, QWidget* parent) {
    return styledLabel(text, DisplayFonts::monospace(9, QFont::Bold),
                       QColor::fromRgba(kit::kMutedText), parent);
}

}  // namespace

MidiOutRows::MidiOutRows(const std::vector<MidiOutMessage>& messages, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("midiOutRows"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kGap);
    grid->setVerticalSpacing(kGap);
    const QStringList captions = {QStringLiteral("MIDI"), QStringLiteral("CANAL"),
                                  QStringLiteral("Nº"), QStringLiteral("BANCO/VALOR"),
                                  QStringLiteral("LSB")};
    for (int column = 0; column < captions.size(); ++column)
        grid->addWidget(caption(captions[column], this), 0, column);
    // Set once on the parent, the style reaches the combo and spin boxes created below as well.
    setStyleSheet(fieldStyle());
    // The number of rows is fixed by the array: spare rows stay at "—", and messages beyond the
    // last row are not shown, so messages() would not return them.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        Row& row = m_rows[i];
        row.kind = new QComboBox(this);
        DropDownStyle::applyTo(row.kind);
        row.kind->addItems({QStringLiteral("\u2014"), QStringLiteral("PC"), QStringLiteral("CC")});
        row.channel = new QComboBox(this);
        DropDownStyle::applyTo(row.channel);
        for (int channel = 1; channel <= kChannels; ++channel)
            row.channel->addItem(QString::number(channel));
        row.number = byteField(0, this);
        row.first = byteField(kNone, this);
        row.second = byteField(kNone, this);
        // A spin box starts at 0, which is a real bank; without these two lines an untouched row
        // would send bank 0 once set to PC.
        row.first->setValue(kNone);
        row.second->setValue(kNone);
        const QList<QWidget*> fields = {row.kind, row.channel, row.number, row.first, row.second};
        for (int column = 0; column < fields.size(); ++column) {
            // The stage keys stay with the screen; a field takes the keys only when clicked.
            fields[column]->setFocusPolicy(Qt::ClickFocus);
            fields[column]->setFont(DisplayFonts::monospace(11, QFont::Medium));
            // Grid row 0 holds the captions, so message i sits in row i + 1. The fields are listed
            // in the order of the captions.
            grid->addWidget(fields[column], static_cast<int>(i) + 1, column);
        }
        if (i < messages.size()) {
            const MidiOutMessage& message = messages[i];
            const bool control = message.kind == MidiOutMessage::Kind::control;
            row.kind->setCurrentIndex(control ? kKindControl : kKindProgram);
            // Channels count from 1 and list positions from 0: channel 10 becomes index 9. A
            // channel outside 1 to 16 is brought to the nearer end first, so 0 selects channel 1.
            row.channel->setCurrentIndex(std::clamp(message.channel, 1, kChannels) - 1);
            row.number->setValue(message.number);
            // A control change puts its value where a program change has its MSB, and it has no
            // use for the second field.
            row.first->setValue(control ? message.value : message.bankMsb.value_or(kNone));
            row.second->setValue(control ? kNone : message.bankLsb.value_or(kNone));
        }
        // Connected only after the row is filled, so loading does not trigger it; the direct call
        // below sets the first state. The index is captured rather than the row, and m_rows lives
        // as long as the widget.
        connect(row.kind, &QComboBox::currentIndexChanged, this,
                [this, i] { showKind(m_rows[i]); });
        showKind(row);
    }
}

// With no kind, everything but the kind list is disabled. Raising the minimum to 0 for a control
// change lifts a -1 in the field to 0 at once. The LSB only applies to a program change, and
// disabling it leaves its number in place.
void MidiOutRows::showKind(const Row& row) const {
    const int kind = row.kind->currentIndex();
    for (QWidget* field : {static_cast<QWidget*>(row.channel), static_cast<QWidget*>(row.number),
                           static_cast<QWidget*>(row.first)})
        field->setEnabled(kind != kKindNone);
    // A control change has a value, not a bank: its value cannot be "—".
    row.first->setMinimum(kind == kKindControl ? 0 : kNone);
    row.second->setEnabled(kind == kKindProgram);
}

// Rows without a kind are skipped, so the result closes up: PC, "—", CC gives two messages, and
// loaded again they fill the first two rows.
std::vector<MidiOutMessage> MidiOutRows::messages() const {
    std::vector<MidiOutMessage> messages;
    for (const Row& row : m_rows) {
        const int kind = row.kind->currentIndex();
        if (kind == kKindNone) continue;
        MidiOutMessage message;
        // Undoes the shift made when the row was filled: index 9 is channel 10.
        message.channel = row.channel->currentIndex() + 1;
        message.number = row.number->value();
        if (kind == kKindControl) {
            message.kind = MidiOutMessage::Kind::control;
            // A value is a data byte and cannot be negative, so kNone must not get through.
            message.value = std::max(0, row.first->value());
        } else {
            // A bank at "—" leaves the optional empty, which is different from bank 0. The kind
            // stays as MidiOutMessage initialises it.
            if (row.first->value() != kNone) message.bankMsb = row.first->value();
            if (row.second->value() != kNone) message.bankLsb = row.second->value();
        }
        messages.push_back(message);
    }
    return messages;
}

}  // namespace velmora
