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

  protected:
    // Closing the main window ends the program, even while a dialog of its own is open.
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace velmora
