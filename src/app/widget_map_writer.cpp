/*
 * A timer takes a snapshot of the visible widgets and writes it to a file when it differs from the
 * last one written. The snapshot is a flat list in which each widget names its parent by index,
 * and each window names the index of its first widget. The change counter is added only when
 * writing, outside the comparison.
 */
#include "app/widget_map_writer.h"

#include <QApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>

#include "platform/debug_log.h"

namespace velmora {
namespace {

// Properties that tell a driver what a control shows or holds; the first ones carry the label
// of buttons, labels and text fields, the others the state of selectors, sliders and switches.
constexpr const char* kShownProperties[] = {"text",  "currentText", "title",
                                            "value", "checked",     "placeholderText"};

// Global coordinates put nested widgets and different windows in one system, so an entry can be
// used without adding up its parents' offsets.
QJsonObject geometryOf(const QWidget* widget) {
    const QPoint topLeft = widget->mapToGlobal(QPoint(0, 0));
    return QJsonObject{
        {"x", topLeft.x()}, {"y", topLeft.y()}, {"w", widget->width()}, {"h", widget->height()}};
}

}  // namespace

void WidgetMapWriter::startIfRequested() {
    const QString path = qEnvironmentVariable(kEnvironmentVariable);
    // The application object owns the writer, so without one there is nothing to attach it to.
    if (path.isEmpty() || !QCoreApplication::instance()) return;
    new WidgetMapWriter(path, QCoreApplication::instance());
}

WidgetMapWriter::WidgetMapWriter(QString path, QObject* parent)
    : QObject(parent), m_path(std::move(path)), m_timer(new QTimer(this)) {
    connect(m_timer, &QTimer::timeout, this, &WidgetMapWriter::writeIfChanged);
    m_timer->start(kIntervalMs);
}

QByteArray WidgetMapWriter::snapshot() {
    QJsonArray windows;
    QJsonArray widgets;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        QJsonObject entry = geometryOf(window);
        entry.insert("title", window->windowTitle());
        entry.insert("class", QString::fromLatin1(window->metaObject()->className()));
        entry.insert("fullScreen", window->isFullScreen());
        entry.insert("active", window->isActiveWindow());
        // Read before the window's widgets are appended: if the first window adds 12 entries, it
        // has firstWidget 0 and the second has 12.
        entry.insert("firstWidget", widgets.size());
        appendWidget(widgets, window, -1);
        windows.append(entry);
    }
    const QWidget* focus = QApplication::focusWidget();
    QJsonObject map{{"windows", windows}, {"widgets", widgets}};
    if (focus) map.insert("focusClass", QString::fromLatin1(focus->metaObject()->className()));
    return QJsonDocument(map).toJson(QJsonDocument::Compact);
}

// Appends the widget before its children, so a parent's index is smaller than those of its
// descendants. The window itself has parent -1.
void WidgetMapWriter::appendWidget(QJsonArray& widgets, const QWidget* widget, int parentIndex) {
    QJsonObject entry = geometryOf(widget);
    entry.insert("class", QString::fromLatin1(widget->metaObject()->className()));
    if (!widget->objectName().isEmpty()) entry.insert("name", widget->objectName());
    if (!widget->accessibleName().isEmpty())
        entry.insert("accessibleName", widget->accessibleName());
    const QMetaObject* meta = widget->metaObject();
    for (const char* property : kShownProperties) {
        // Only properties declared by the widget's class count: a plain label has "text" but no
        // "checked".
        if (meta->indexOfProperty(property) < 0) continue;
        const QJsonValue value = QJsonValue::fromVariant(widget->property(property));
        if (!value.isNull() && !value.isUndefined()) entry.insert(property, value);
    }
    entry.insert("enabled", widget->isEnabled());
    if (widget->hasFocus()) entry.insert("focus", true);
    // Scrolled out of view or covered by other widgets: present, but not clickable.
    if (widget->visibleRegion().isEmpty()) entry.insert("obscured", true);
    entry.insert("parent", parentIndex);
    // The size before appending is the position this entry gets, which the children then name as
    // their parent.
    const int index = static_cast<int>(widgets.size());
    widgets.append(entry);
    for (const QObject* child : widget->children()) {
        const auto* childWidget = qobject_cast<const QWidget*>(child);
        // Child windows such as dialogs are left out here because snapshot() meets them as
        // top-level widgets; otherwise they would be listed twice. A hidden child drops out with
        // its whole subtree.
        if (childWidget && !childWidget->isWindow() && childWidget->isVisible()) {
            appendWidget(widgets, childWidget, index);
        }
    }
}

void WidgetMapWriter::writeIfChanged() {
    if (QFileInfo::exists(m_path + QStringLiteral(".paused"))) return;
    const QByteArray current = snapshot();
    // Compared without the serial, which would make each snapshot look changed.
    if (current == m_lastSnapshot) return;
    // The serial lets a driver wait for a map drawn after its own action.
    QJsonObject map = QJsonDocument::fromJson(current).object();
    map.insert("serial", ++m_serial);
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(map).toJson(QJsonDocument::Compact)) < 0 || !file.commit()) {
        logDebug(QStringLiteral("[WidgetMap] Error writing ") + m_path + QStringLiteral(": ") +
                 file.errorString());
        // Stopping the timer keeps a path that cannot be written from logging a line every 100 ms;
        // the map then stays off for the rest of the run.
        m_timer->stop();
        return;
    }
    // Remembered only after the commit, so the stored snapshot is the one the file really holds.
    m_lastSnapshot = current;
}

}  // namespace velmora
