#include "screens/download_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/app_context.h"

namespace velmora {

DownloadScreen::DownloadScreen(AppContext&, std::function<void()> openHome, QWidget* parent)
    : QWidget(parent), m_openHome(std::move(openHome)) {
    setObjectName(QStringLiteral("DownloadScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("DownloadScreen"), this), 0, Qt::AlignCenter);
}

}  // namespace velmora
