#pragma once

#include <QWidget>
#include <array>
#include <vector>

#include "models/midi_out_message.h"

class QComboBox;
class QSpinBox;

namespace velmora {

// What a song sends to the band's gear, as four rows in the dialogs' style: each row a kind
// ("—" none, "PC" a program change, "CC" a control change), the channel, the program or
// controller, and the bank select (MSB, LSB; "—" for none) or the controller's value. A view of
// the messages it was given until the musician changes a row; messages() reads them back.
// UI thread.
class MidiOutRows : public QWidget {
    Q_OBJECT
  public:
    explicit MidiOutRows(const std::vector<MidiOutMessage>& messages, QWidget* parent = nullptr);

    std::vector<MidiOutMessage> messages() const;

    struct Row {
        QComboBox* kind;
        QComboBox* channel;
        QSpinBox* number;
        QSpinBox* first;   // bank MSB, or the controller's value
        QSpinBox* second;  // bank LSB
    };
    const Row& row(int index) const { return m_rows[static_cast<std::size_t>(index)]; }

  private:
    void showKind(const Row& row) const;

    std::array<Row, MidiOutMessage::kMaxPerSong> m_rows{};
};

}  // namespace velmora
