#pragma once

#include <QString>
#include <QStringList>

#include "widgets/kit/dialog_frame.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace velmora {

class QrCodeView;

// The phone remote's set-up, in the dialogs' framed style: on or off, the network it listens
// on, and while it listens the QR code a phone opens, the address and the host name, who is
// connected, and "Renovar acesso" to cut every phone off with a new code. A view of its
// inputs: every choice is a signal the owner acts on before it calls setInputs again.
// UI thread.
class RemotePanel : public DialogFrame {
    Q_OBJECT
  public:
    static constexpr int kWidth = 520;
    static constexpr int kQrSide = 232;

    struct Inputs {
        bool enabled = false;
        bool listening = false;
        QStringList networks;   // interface names
        QString network;        // empty: every one
        QString link;           // what the QR code holds (the token in it)
        QStringList addresses;  // shown, without the token
        QString hostName;
        QString problem;
        QStringList clients;
    };

    explicit RemotePanel(const Inputs& inputs, QWidget* parent = nullptr);
    void setInputs(const Inputs& inputs);

    QPushButton* enableKey() const { return m_enable; }
    QComboBox* networkList() const { return m_networks; }
    QrCodeView* code() const { return m_code; }
    QLabel* addressLabel() const { return m_address; }
    QLabel* clientsLabel() const { return m_clients; }
    QLabel* problemLabel() const { return m_problem; }
    QPushButton* renewKey() const { return m_renew; }

  signals:
    void enabledChosen(bool on);
    void networkChosen(const QString& name);
    void renewChosen();
    void closeChosen();

  private:
    QPushButton* m_enable;
    QComboBox* m_networks;
    QrCodeView* m_code;
    QLabel* m_address;
    QLabel* m_clients;
    QLabel* m_problem;
    QPushButton* m_renew;
};

}  // namespace velmora
