// The downloaded sound library: any bytes are unpacked into a notes folder nested two levels
// inside a scratch folder, and afterwards nothing may exist outside the notes folder, nor any
// link inside it. The scratch folder lives in memory when it can, since every written file is
// synced to disk.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "services/library_unpacker.h"

namespace {

QString scratchBase() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() + "/velmora-zip-fuzz-XXXXXX"
                                           : QDir::tempPath() + "/velmora-zip-fuzz-XXXXXX";
}

[[noreturn]] void escaped(const QString& path) {
    std::fprintf(stderr, "written outside the notes folder or as a link: %s\n", qPrintable(path));
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir scratch(scratchBase());
    static const QString notes = scratch.path() + "/a/b/notes";
    static const std::atomic<bool> notCancelled{false};

    QDir(notes).removeRecursively();
    QDir().mkpath(notes);
    const QByteArray zip(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto failure = velmora::LibraryUnpacker(notes).unpack(zip, notCancelled);
    (void)failure;

    // ".." escapes of up to three levels land in the scratch folder, where they are seen here.
    QDirIterator all(scratch.path(),
                     QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                     QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QString path = all.next();
        const QFileInfo info(path);
        const bool onTheWay = path == scratch.path() + "/a" || path == scratch.path() + "/a/b";
        const bool inside = path == notes || path.startsWith(notes + '/');
        if (info.isSymLink() || (!onTheWay && !inside)) escaped(path);
        if (onTheWay && !info.isDir()) escaped(path);
    }
    return 0;
}
