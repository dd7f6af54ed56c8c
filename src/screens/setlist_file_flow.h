#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "widgets/setlist/setlist_file_picker.h"

namespace velmora {

class SetlistSession;

// What the setlist bar's EXPORTAR, IMPORTAR and HISTÓRICO lead to on the main screen: the
// file dialogs, the question whether an import is added or takes the list's place, the list of
// earlier versions, and a short notice of how it went. The controller does the work. UI thread.
class SetlistFileFlow : public QObject {
    Q_OBJECT
  public:
    SetlistFileFlow(QWidget* screen, SetlistSession& setlist, QObject* parent = nullptr);

    void setPicker(SetlistFilePicker picker) { m_picker = std::move(picker); }

    void exportSetlist();
    void importSetlist();
    void showHistory();
    // A short notice at the bottom of the window; red for a problem.
    void notify(const QString& text, bool problem);

  private:
    bool ready();

    QPointer<QWidget> m_screen;
    SetlistSession& m_setlist;
    SetlistFilePicker m_picker = SetlistFilePicker::system();
};

}  // namespace velmora
