#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace velmora::test {

// What a look at one widget tree found. Each entry names the widget by its path from the root
// (class and object name per level) and says what is wrong.
struct LayoutReport {
    int widgetsChecked = 0;
    int textsChecked = 0;
    QStringList clipped;      // a visible widget reaching outside its parent
    QStringList overlapping;  // two visible siblings sharing pixels
    QStringList textsNotFitting;
    // Texts drawn shortened with "…", or scrolled in a one-line field: right for a musician's
    // own long names, wrong elsewhere.
    QStringList elided;

    bool whole() const {
        return clipped.isEmpty() && overlapping.isEmpty() && textsNotFitting.isEmpty();
    }
    QString describe() const;
};

// Looks at every visible widget under `root` (the root included, other windows left out):
// each must lie inside its parent (a scroll area's content may be larger than its view) and
// share no pixel with a visible sibling; every text it draws, as laid out by its font, must lie
// inside the widget and off its visible children. The texts are caught by painting each widget
// alone onto a recording device, so custom-drawn controls are judged by what they really draw.
// Layers meant to stack (markAsStackedLayer: a shadow, an overlay over a screen) are left out of
// the parent and sibling checks. UI thread; the tree should be shown and laid out.
LayoutReport checkLayout(QWidget& root);

// Grabs `widget` into $VELMORA_SCREENSHOT_DIR/<name>.png when that variable is set, so a run
// can leave what the checks looked at for a person to see.
void keepScreenshot(QWidget& widget, const QString& name);

}  // namespace velmora::test
