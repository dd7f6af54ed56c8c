/*
 * Sends Qt's messages to stderr and to an optional observer, which a mutex guards because messages
 * can come from any thread.
 */
#include "platform/debug_log.h"

#include <QDebug>
#include <cstdio>
#include <mutex>

namespace velmora {
namespace {

std::mutex& observerMutex() {
    static std::mutex mutex;
    return mutex;
}

DebugLog::Observer& observerSlot() {
    static DebugLog::Observer observer;
    return observer;
}

void writeLine(QtMsgType, const QMessageLogContext&, const QString& message) {
    const QByteArray bytes = message.toUtf8();
    // Flushing each line keeps it from being lost in a buffer if the program crashes.
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
    std::lock_guard lock(observerMutex());
    // The observer runs with the non-recursive mutex held, so it must not log or call setObserver
    // itself.
    if (observerSlot()) observerSlot()(message);
}

}  // namespace

void DebugLog::install() {
    qInstallMessageHandler(writeLine);
}

void DebugLog::setObserver(Observer observer) {
    std::lock_guard lock(observerMutex());
    observerSlot() = std::move(observer);
}

void logDebug(const QString& line) {
    qDebug().noquote() << line;
}

}  // namespace velmora
