#pragma once

#include <QProxyStyle>

class QComboBox;

namespace velmora {

// The look every drop-down list of the program shares, whatever the desktop's style: the opened
// list hangs from the box's bottom edge, left-aligned with it, or sits on its top edge when the
// screen has no room below. A style that centres the list on the current entry puts a different
// entry under the pointer each time, so the same click picks different songs, devices or ports.
// UI thread.
class DropDownStyle : public QProxyStyle {
    Q_OBJECT
  public:
    // Gives `list` a style of its own, which goes with it.
    static void applyTo(QComboBox* list);

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

  private:
    // Over the application's style, whichever the desktop chose.
    DropDownStyle() = default;
};

}  // namespace velmora
