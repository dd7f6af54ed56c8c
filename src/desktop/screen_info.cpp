/*
 * Reports the primary screen's geometry, or a null rectangle when there is no screen.
 */
#include "desktop/screen_info.h"

#include <QGuiApplication>
#include <QScreen>

namespace velmora {

QRect ScreenInfo::primaryScreenGeometry() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

}  // namespace velmora
