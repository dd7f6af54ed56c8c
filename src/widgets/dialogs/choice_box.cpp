/*
 * Stacks the text lines above a single row of answer buttons inside the dialog frame, all built
 * once in the constructor. A click is reported through answered() as the answer's position in the
 * list, so the order the caller passes is what gives the number its meaning.
 */
#include "widgets/dialogs/choice_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/display_fonts.h"
#include "widgets/dialogs/dialog_button.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/styled_label.h"

namespace velmora {
namespace {
constexpr int kLineSpacing = 4;
constexpr int kButtonGap = 10;
}  // namespace

ChoiceBox::ChoiceBox(const QString& title, const QStringList& lines, const QStringList& answers,
                     QWidget* parent)
    : DialogFrame(title, kWidth, parent) {
    auto* text = new QVBoxLayout;
    text->setSpacing(kLineSpacing);
    for (const QString& line : lines) {
        QLabel* label = styledLabel(line, DisplayFonts::monospace(12, QFont::Medium),
                                    QColor::fromRgba(kit::kText), this);
        label->setObjectName(QStringLiteral("choiceLine"));
        label->setWordWrap(true);
        text->addWidget(label);
    }
    column()->addLayout(text);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(kButtonGap);
    for (int index = 0; index < answers.size(); ++index) {
        // The flag is true for the last answer alone: with three answers, for index 2.
        QPushButton* button = dialogButton(answers[index], index == answers.size() - 1, this);
        button->setObjectName(QStringLiteral("answer%1").arg(index));
        // The index is captured by value, as the loop variable is gone by the time of a click.
        connect(button, &QPushButton::clicked, this, [this, index] { emit answered(index); });
        buttons->addWidget(button, 1);
    }
    column()->addLayout(buttons);
}

}  // namespace velmora
