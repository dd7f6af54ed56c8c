/*
 * Sets up the fixed width, padded column and title that dialogs build on, and paints the box
 * behind them.
 */
#include "widgets/kit/dialog_frame.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "desktop/display_fonts.h"
#include "widgets/kit/framed_box.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/styled_label.h"

namespace velmora {

DialogFrame::DialogFrame(const QString& title, int width, QWidget* parent)
    : QWidget(parent), m_column(new QVBoxLayout(this)) {
    setFixedWidth(width);
    m_column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_column->setSpacing(kSpacing);
    // Added first, so whatever a subclass appends to column() lands below the title.
    m_column->addWidget(styledLabel(title, DisplayFonts::display(14, QFont::ExtraBold, 2.5),
                                    kit::rgba(kit::kAccentRed), this));
}

// Qt paints a parent before its child widgets, so the box stays behind the content.
void DialogFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    kit::paintFramedBox(painter, rect(), kit::rgba(kit::kModuleFill), kit::rgba(kit::kFrameBorder),
                        kCornerRadius);
}

}  // namespace velmora
