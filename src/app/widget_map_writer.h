#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QJsonArray;
class QTimer;
class QWidget;

namespace velmora {

// Lets an external test driver find the program's controls on screen without guessing pixels.
// Off unless the environment variable kEnvironmentVariable names a file: then, every
// kIntervalMs, the visible widgets of every top-level window are written to that file as JSON
// (class, object and accessible names, text-like properties, global geometry in screen pixels,
// enabled, focus), replaced atomically and only when something changed. While a file of the same
// name with ".paused" appended exists, nothing is gathered, so a driver can measure the program
// without the map's own cost. UI thread only.
class WidgetMapWriter : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kEnvironmentVariable = "VELMORA_E2E_WIDGET_MAP";
    static constexpr int kIntervalMs = 100;

    // Starts a writer owned by the application when the variable is set; otherwise does nothing.
    static void startIfRequested();

    explicit WidgetMapWriter(QString path, QObject* parent = nullptr);

    // The current map as JSON text (without the change counter).
    static QByteArray snapshot();

  private:
    void writeIfChanged();
    static void appendWidget(QJsonArray& widgets, const QWidget* widget, int parentIndex);

    QString m_path;
    QByteArray m_lastSnapshot;
    qint64 m_serial = 0;
    QTimer* m_timer;
};

}  // namespace velmora
