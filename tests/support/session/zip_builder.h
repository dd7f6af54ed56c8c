#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace velmora::test {

// One entry of a zip file made for a test, stored under exactly the given name (names such as
// "/x" or "notes/../x" are kept as they are, to exercise the reader's guards).
struct ZipEntry {
    enum class Kind { File, Folder, Symlink };
    QString name;
    QByteArray content;  // a file's bytes, or a link's target
    Kind kind = Kind::File;
};

// A zip file holding `entries` in the given order.
QByteArray makeZip(const std::vector<ZipEntry>& entries);

}  // namespace velmora::test
