#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>

#include "services/download_failure.h"

namespace velmora {

// Unpacks the sound library's zip file into the notes folder. Only regular files are written:
// a leading "notes/" is dropped from each name, and entries that are folders, links or unnamed
// are skipped, as are those that would land outside the folder through a link already in it.
// Files the archive does not hold are left alone. Any thread; blocking.
//
// The archive is unpacked whole into a hidden folder inside the notes folder first and moved in
// file by file only once every entry is read and written and the catalogue it leaves is
// readable: a damaged archive (not a zip, cut short, an entry named to climb out of the folder,
// no usable notes.json and pads.json) or a disk that fills while unpacking leaves the notes
// folder exactly as it was.
class LibraryUnpacker {
  public:
    explicit LibraryUnpacker(QString notesFolder);

    // Nullopt once every entry is in place; otherwise why not. Memory: the zip plus its largest
    // entry; an entry that inflates past 512 MB counts as damage. Stops early when `cancelled`
    // becomes true (the result is then a failure the caller is expected to drop).
    std::optional<DownloadFailure> unpack(const QByteArray& zip,
                                          const std::atomic<bool>& cancelled) const;

    // The name below the notes folder that an entry called `entryName` is written to, or
    // nullopt when the entry is skipped by its name alone (empty, a folder).
    static std::optional<QString> targetName(const QString& entryName);
    // Whether an entry's name would lead outside the notes folder (absolute, or a ".." segment):
    // an archive holding one is refused whole.
    static bool climbsOut(const QString& entryName);

    // Prefix of the hidden folder an archive is unpacked into before it is moved in.
    static constexpr const char* kStagingPrefix = ".unpacking-";

  private:
    // Writes every kept entry below `staging`, listing the names written (once each, in order).
    static std::optional<DownloadFailure> stage(const QByteArray& zip,
                                                const std::atomic<bool>& cancelled,
                                                const QString& staging, QStringList& names);
    static std::optional<DownloadFailure> checkCatalogue(const QString& root,
                                                         const QString& staging);
    static std::optional<DownloadFailure> moveIn(const QString& root, const QString& staging,
                                                 const QStringList& names);

    QString m_notesFolder;
};

}  // namespace velmora
