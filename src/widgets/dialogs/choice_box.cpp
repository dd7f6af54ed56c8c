/*
 * Builds a question box in its constructor as one column: title, explanation lines, then a row of
 * answer buttons. A click leaves the box only as the answered signal; the box neither hides nor
 * closes itself, so its owner has to act on the answer. Painting draws just the frame, with the
 * child widgets on top of it.
 */
#include "widgets/dialogs/choice_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/display_fonts.h"
#include "widgets/dialogs/dialog_button.h"
#include "widgets/kit/framed_box.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/styled_label.h"

namespace velmora {
namespace {
constexpr qreal kCornerRadius = 10.0;
constexpr int kPadding = 22;
constexpr int kSpacing = 14;
constexpr int kLineSpacing = 4;
constexpr int kButtonGap = 10;
}  // namespace

ChoiceBox::ChoiceBox(const QString& title, const QStringList& lines, const QStringList& answers,
                     QWidget* parent)
    : QWidget(parent) {
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);
    column->addWidget(styledLabel(title, DisplayFonts::display(14, QFont::ExtraBold, 2.5),
                                  QColor::fromRgba(kit::kAccentRed), this));
    auto* text = new QVBoxLayout;
    text->setSpacing(kLineSpacing);
    for (const QString& line : lines) {
        QLabel* label = styledLabel(line, DisplayFonts::monospace(12, QFont::Medium),
                                    QColor::fromRgba(kit::kText), this);
        label->setObjectName(QStringLiteral("choiceLine"));
        // The box width is fixed, so a long line has to grow downwards.
        label->setWordWrap(true);
        text->addWidget(label);
    }
    column->addLayout(text);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(kButtonGap);
    for (int index = 0; index < answers.size(); ++index) {
        // With three answers, indexes 0 and 1 are outlined and 2 is filled; a single answer is
        // filled.
        QPushButton* button = dialogButton(answers[index], index == answers.size() - 1, this);
        button->setObjectName(QStringLiteral("answer%1").arg(index));
        // The index is captured by value, since the loop variable is gone when a click arrives.
        connect(button, &QPushButton::clicked, this, [this, index] { emit answered(index); });
        // Equal stretch shares the row: two answers get (420 - 44 - 10) / 2 = 183 pixels each.
        buttons->addWidget(button, 1);
    }
    column->addLayout(buttons);
}

void ChoiceBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    kit::paintFramedBox(painter, rect(), QColor::fromRgba(kit::kModuleFill),
                        QColor::fromRgba(kit::kFrameBorder), kCornerRadius);
}

}  // namespace velmora
