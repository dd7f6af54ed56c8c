#include "screens/home_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/app_context.h"

namespace velmora {

HomeScreen::HomeScreen(AppContext&, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HomeScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("HomeScreen"), this), 0, Qt::AlignCenter);
}

}  // namespace velmora
