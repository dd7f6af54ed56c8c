#pragma once

#include <QMainWindow>

namespace velmora {

// The one main window. Holds the view the application library draws into; closing it ends the
// program.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Installs the application's view as the window content, keeping the window's frame.
    QWidget* attachInterface();
};

}  // namespace velmora
