#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "widgets/remote/remote_panel.h"

namespace velmora {

class StageRemote;
class StatusChip;

// The REMOTO chip in the header and the set-up it opens, bound to the stage's remote: the
// chip's lamp is lit while the remote listens, and the panel shows the code to scan, the
// address and who is connected, and passes the musician's choices on. UI thread.
class RemoteSetupFlow : public QObject {
    Q_OBJECT
  public:
    RemoteSetupFlow(QWidget* screen, StatusChip& chip, StageRemote& remote,
                    QObject* parent = nullptr);

    void open();
    RemotePanel* panel() const { return m_panel; }

  private:
    void refresh();
    RemotePanel::Inputs inputs() const;

    QPointer<QWidget> m_screen;
    StatusChip& m_chip;
    StageRemote& m_remote;
    QPointer<RemotePanel> m_panel;
};

}  // namespace velmora
