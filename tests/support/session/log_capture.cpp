/*
 * Gathers debug-log lines in one list for the whole program, filled by an observer and guarded by
 * a mutex because lines may come from other threads. Captures share that list, and each new one
 * empties it.
 */
#include "support/session/log_capture.h"

#include <mutex>

#include "platform/debug_log.h"

namespace velmora::test {
namespace {
std::mutex g_mutex;
QStringList g_lines;
}  // namespace

LogCapture::LogCapture() {
    clear();
    DebugLog::setObserver([](const QString& line) {
        std::lock_guard lock(g_mutex);
        g_lines << line;
    });
}

LogCapture::~LogCapture() {
    DebugLog::setObserver(nullptr);
}

QStringList LogCapture::lines() const {
    std::lock_guard lock(g_mutex);
    return g_lines;
}

bool LogCapture::contains(const QString& fragment) const {
    return count(fragment) > 0;
}

int LogCapture::count(const QString& fragment) const {
    std::lock_guard lock(g_mutex);
    int n = 0;
    // A line counts once, however often it holds the fragment.
    for (const auto& line : g_lines) n += line.contains(fragment) ? 1 : 0;
    return n;
}

void LogCapture::clear() {
    std::lock_guard lock(g_mutex);
    g_lines.clear();
}

}  // namespace velmora::test
