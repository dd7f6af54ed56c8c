#pragma once

#include <QObject>
#include <QRect>

namespace velmora {

// Screen information service bound by the host; nothing in the application calls it yet.
class ScreenInfo : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    QRect primaryScreenGeometry() const;
};

}  // namespace velmora
