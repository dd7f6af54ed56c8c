#include "widgets/kit/drop_down_style.h"

#include <QComboBox>

namespace velmora {

void DropDownStyle::applyTo(QComboBox* list) {
    auto* style = new DropDownStyle;
    // Neither the list's child nor deleted as it reports its end: the list announces that before
    // its popup and view go, and those (through a style sheet's wrapper) still use the style.
    connect(list, &QObject::destroyed, style, &QObject::deleteLater);
    list->setStyle(style);
}

int DropDownStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const {
    // Without the pop-up mode the list opens below the box (above when the screen has no room),
    // scrolls within the box's visible-item count, and shows the current entry selected.
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

}  // namespace velmora
