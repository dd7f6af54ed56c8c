/*
 * Makes ready-styled captions and combo boxes, so dialogs share one font and colour set. The list
 * comes back empty, and the caller fills and connects it.
 */
#include "widgets/dialogs/dialog_fields.h"

#include <QComboBox>
#include <QLabel>

#include "desktop/display_fonts.h"
#include "widgets/kit/drop_down_style.h"
#include "widgets/kit/palette.h"
#include "widgets/kit/styled_label.h"

namespace velmora {

QLabel* dialogCaption(const QString& text, QWidget* parent) {
    return styledLabel(text, DisplayFonts::display(9, QFont::Bold, 2.0),
                       QColor::fromRgba(kit::kMutedText), parent);
}

QComboBox* dialogList(QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->setFocusPolicy(Qt::NoFocus);
    DropDownStyle::applyTo(list);
    list->setFont(DisplayFonts::monospace(12, QFont::Medium));
    // QColor::name() gives "#rrggbb", so these three colours go into the style sheet opaque; the
    // caption above keeps its alpha through fromRgba().
    list->setStyleSheet(QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid "
                                       "%3; border-radius: 4px; padding: 5px 8px; }")
                            .arg(QColor::fromRgb(kit::kUnlitSegments).name(),
                                 QColor::fromRgb(kit::kText).name(),
                                 QColor::fromRgb(kit::kFrameBorder).name()));
    return list;
}

}  // namespace velmora
