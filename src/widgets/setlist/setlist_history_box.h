#pragma once

#include <QString>
#include <vector>

#include "widgets/kit/dialog_frame.h"

namespace velmora {

// "HISTÓRICO": the earlier versions of the setlist, newest first, each with its time, its
// number of songs and a "Restaurar" button, in a list that scrolls when long; "Fechar" below.
// Reports the version chosen by its index in the rows. UI thread.
class SetlistHistoryBox : public DialogFrame {
    Q_OBJECT
  public:
    struct Row {
        QString savedAt;  // as the musician reads it, local time
        int songCount = 0;
    };

    static constexpr int kWidth = 460;
    static constexpr int kListHeight = 300;

    explicit SetlistHistoryBox(const std::vector<Row>& rows, QWidget* parent = nullptr);

  signals:
    void restoreChosen(int index);
    void closeChosen();
};

}  // namespace velmora
