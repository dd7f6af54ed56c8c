#pragma once

#include <QStringList>

#include "widgets/kit/dialog_frame.h"

namespace velmora {

// A small framed question over the main screen: a title in the accent red, a few lines of
// explanation and a row of buttons of equal width, the last one filled as the usual answer.
// Reports the button clicked by its index in `answers`. UI thread.
class ChoiceBox : public DialogFrame {
    Q_OBJECT
  public:
    static constexpr int kWidth = 420;

    ChoiceBox(const QString& title, const QStringList& lines, const QStringList& answers,
              QWidget* parent = nullptr);

  signals:
    void answered(int index);
};

}  // namespace velmora
