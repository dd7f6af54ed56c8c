#pragma once

#include <QObject>
#include <QString>

namespace velmora {

// The application-support and temporary folder lookup used by the notes folder and the download.
class PathProvider : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
    QString applicationSupportDirectory() const;
    QString temporaryDirectory() const;
};

}  // namespace velmora
