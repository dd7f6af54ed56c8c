/*
 * Sets the colour through the WindowText role of a copy of the label's palette, so its other roles
 * stay as they were. Creating a label goes through the same styling step.
 */
#include "widgets/kit/styled_label.h"

#include <QLabel>

namespace velmora {

QLabel* styledLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    return styleLabel(new QLabel(text, parent), font, colour);
}

QLabel* styleLabel(QLabel* label, const QFont& font, const QColor& colour) {
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

}  // namespace velmora
