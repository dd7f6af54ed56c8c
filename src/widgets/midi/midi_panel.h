#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "widgets/kit/dialog_frame.h"

class QLabel;
class QPushButton;

namespace velmora {

// The MIDI set-up, in the dialogs' framed style: which port is listened to ("Desligado", "Todas
// as portas" or one port), the channel ("Qualquer" or 1 to 16), and for each action what pedal
// was taught, with "Aprender" and "Limpar". A view of its inputs: every choice is a signal the
// owner acts on before it calls setInputs again. UI thread.
class MidiPanel : public DialogFrame {
    Q_OBJECT
  public:
    static constexpr int kWidth = 520;

    struct Row {
        QString action;   // "Próxima música"...
        QString trigger;  // "Nota 60", "CC 64", "Programa 3", or empty
        bool learning = false;
    };
    // Where the stage sends MIDI to: a port ("Desligado" when none) and the clock option.
    struct Output {
        QStringList ports;
        QString choice;  // empty: off
        bool connected = false;
        bool clockOut = false;
    };
    struct Inputs {
        std::optional<Output> output;  // absent: no output choices
        QStringList ports;
        QString choice;   // empty: off; "*": all; or a port
        int channel = 0;  // 0: any
        std::vector<Row> rows;
    };

    explicit MidiPanel(const Inputs& inputs, QWidget* parent = nullptr);
    void setInputs(const Inputs& inputs);

    QComboBox* portList() const { return m_ports; }
    QComboBox* channelList() const { return m_channel; }
    QComboBox* outPortList() const { return m_outPorts; }
    QPushButton* clockOutKey() const { return m_clockOut; }

  signals:
    void portChosen(const QString& choice);
    void channelChosen(int channel);
    void outPortChosen(const QString& port);
    void clockOutChosen(bool on);
    void learnChosen(int row);
    void clearChosen(int row);
    void closeChosen();

  private:
    QComboBox* m_ports;
    QComboBox* m_channel;
    QComboBox* m_outPorts = nullptr;
    QPushButton* m_clockOut = nullptr;
    std::vector<QLabel*> m_triggers;
    std::vector<QPushButton*> m_learn;
    std::vector<QPushButton*> m_clear;
};

}  // namespace velmora
