#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace velmora {

// Where a setlist file goes to or comes from, as the musician picks it. The system's file
// dialogs by default; tests put their own answers in. An empty path means cancelled.
struct SetlistFilePicker {
    std::function<QString(QWidget* parent, const QString& suggestedPath)> exportPath;
    std::function<QString(QWidget* parent)> importPath;

    static SetlistFilePicker system();
};

}  // namespace velmora
