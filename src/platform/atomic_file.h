#pragma once

#include <QByteArray>
#include <QString>

namespace velmora {

// Files a program killed halfway must not leave half written: the bytes go to a file beside
// the target, which then takes its place in one rename. Any thread.
class AtomicFile {
  public:
    // Creates the folder when needed. True once the whole file is in place; false with a
    // readable reason in `error` otherwise, the old file (if any) left as it was.
    static bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr);
};

}  // namespace velmora
