#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <optional>

namespace velmora {

// Unpacks the sound library's zip file into the notes folder. Only regular files are written:
// a leading "notes/" is dropped from each name, and entries that are folders, links, unnamed,
// absolute, contain a ".." segment or would land outside the folder through an existing link
// are skipped. Files the archive does not hold are left alone. Any thread; blocking.
class LibraryUnpacker {
  public:
    explicit LibraryUnpacker(QString notesFolder);

    // Nullopt once every entry is written; otherwise the reader's or the file system's failure,
    // worded for the user. A damaged archive writes nothing; after a file system failure the
    // entries written before it stay. Memory: the zip plus its largest entry; an entry that
    // inflates past 512 MB counts as damage. Stops early when `cancelled` becomes true (the
    // result is then a failure the caller is expected to drop).
    std::optional<QString> unpack(const QByteArray& zip, const std::atomic<bool>& cancelled) const;

    // The name below the notes folder that an entry called `entryName` is written to, or
    // nullopt when the entry is skipped by its name alone.
    static std::optional<QString> targetName(const QString& entryName);

  private:
    // Reads every entry in stored order; writes the kept ones below `root` unless it is null.
    static std::optional<QString> walk(const QByteArray& zip, const std::atomic<bool>& cancelled,
                                       const QString* root);

    QString m_notesFolder;
};

}  // namespace velmora
