#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace velmora {

// A label in its own font and text colour, the way every panel and screen sets its captions
// apart from the application's palette. Alignment and wrapping are left to the caller.
QLabel* styledLabel(const QString& text, const QFont& font, const QColor& colour,
                    QWidget* parent = nullptr);
// Gives an existing label (of any kind) that font and colour; returns it.
QLabel* styleLabel(QLabel* label, const QFont& font, const QColor& colour);

}  // namespace velmora
