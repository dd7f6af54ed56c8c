/*
 * Paints the page background and gives its whole area, without margins, to the routing screen.
 */
#include "app/velmora_app.h"

#include <QVBoxLayout>

#include "app/init_screen.h"
#include "app/velmora_theme.h"

namespace velmora {

VelmoraApp::VelmoraApp(AppContext& context, QWidget* parent)
    : QWidget(parent), m_initScreen(new InitScreen(context, this)) {
    setObjectName(QStringLiteral("VelmoraApp"));
    // A child widget does not fill its background by default; the Window colour set below would
    // stay unpainted.
    setAutoFillBackground(true);
    QPalette page = palette();
    page.setColor(QPalette::Window, theme::kPageBackground);
    setPalette(page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_initScreen);
}

}  // namespace velmora
