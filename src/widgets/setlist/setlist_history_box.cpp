/*
 * Builds the whole history dialog in its constructor: either one line saying there is nothing yet,
 * or a scrolling list with a restore button per row, and below it the close button. The rows are
 * read while building and not kept, so a different history needs a new box. Clicks leave as
 * signals; the box itself neither restores a version nor closes.
 */
#include "widgets/setlist/setlist_history_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "desktop/display_fonts.h"
#include "widgets/dialogs/dialog_button.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/styled_label.h"

namespace velmora {
namespace {
constexpr int kRowGap = 6;
constexpr int kRestoreWidth = 120;

// One takes the singular; zero and larger counts take the plural, as in "0 músicas" and "2
// músicas".
QString songsText(int count) {
    return count == 1 ? QStringLiteral("1 música") : QStringLiteral("%1 músicas").arg(count);
}
}  // namespace

SetlistHistoryBox::SetlistHistoryBox(const std::vector<Row>& rows, QWidget* parent)
    : DialogFrame(QStringLiteral("HISTÓRICO"), kWidth, parent) {
    setObjectName(QStringLiteral("SetlistHistoryBox"));

    if (rows.empty()) {
        QLabel* none = styledLabel(QStringLiteral("Nenhuma versão anterior ainda."),
                                   DisplayFonts::monospace(12, QFont::Medium),
                                   QColor::fromRgba(kit::kMutedText), this);
        none->setObjectName(QStringLiteral("emptyHistory"));
        column()->addWidget(none);
    } else {
        // Made without a parent: setWidget below hands the list to the scroll area, which then
        // owns and deletes it.
        auto* list = new QWidget;
        list->setObjectName(QStringLiteral("historyList"));
        auto* lines = new QVBoxLayout(list);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(kRowGap);
        for (int index = 0; index < static_cast<int>(rows.size()); ++index) {
            const Row& row = rows[static_cast<std::size_t>(index)];
            auto* line = new QHBoxLayout;
            QLabel* when = styledLabel(
                row.savedAt + QStringLiteral("  ·  ") + songsText(row.songCount),
                DisplayFonts::monospace(12, QFont::Medium), QColor::fromRgba(kit::kText), list);
            when->setObjectName(QStringLiteral("historyRow"));
            QPushButton* restore = dialogButton(QStringLiteral("Restaurar"), false, list);
            restore->setObjectName(QStringLiteral("restoreButton"));
            restore->setFixedWidth(kRestoreWidth);
            // The index is captured by value, because the loop variable and the rows are gone by
            // the time of a click. It is the position in the constructor's rows, so the receiver
            // must look it up in that same order.
            connect(restore, &QPushButton::clicked, this,
                    [this, index] { emit restoreChosen(index); });
            line->addWidget(when, 1);
            line->addWidget(restore);
            lines->addLayout(line);
        }
        // Takes up any spare height, so the rows stay packed at the top at their natural spacing.
        lines->addStretch(1);
        auto* scroll = new QScrollArea(this);
        // The stage keys stay with the screen; the list scrolls with the wheel.
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The second selector reaches the list inside the viewport, so the dialog's own face shows
        // behind the rows.
        scroll->setStyleSheet(QStringLiteral(
            "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        scroll->setWidget(list);
        // Needs the finished rows, since the height comes from their size hint: a list of 120
        // gives an area of 122, one of 500 is held to 300 and scrolls.
        scroll->setFixedHeight(std::min(kListHeight, list->sizeHint().height() + 2));
        column()->addWidget(scroll);
    }

    QPushButton* close = dialogButton(QStringLiteral("Fechar"), true, this);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, &SetlistHistoryBox::closeChosen);
    column()->addWidget(close);
}

}  // namespace velmora
