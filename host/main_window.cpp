#include "main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace velmora {
namespace {
constexpr QSize kInitialSize(1280, 800);
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    resize(kInitialSize);
}

QWidget* MainWindow::attachInterface() {
    // Setting a central widget may ask for a new size; the window keeps the frame it had.
    const QRect frame = geometry();
    auto* view = new QWidget(this);
    view->setObjectName(QStringLiteral("HostView"));
    setCentralWidget(view);
    setGeometry(frame);
    return view;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    QCoreApplication::quit();
}

}  // namespace velmora
