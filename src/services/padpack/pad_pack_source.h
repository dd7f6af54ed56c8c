#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmora {

// What a pack may hold before it is refused: far above any real pack of twelve long pads.
struct PadPackLimits {
    int maxFiles = 500;
    // 15 minutes of 96 kHz 32-bit stereo is under 700 MB.
    std::int64_t maxFileBytes = std::int64_t{1} << 30;
    // Everything unpacked from a zip together.
    std::int64_t maxUnpackedBytes = std::int64_t{4} << 30;
};

// A pad pack as the musician picked it: a folder or a zip file. Lists its files and makes the
// chosen ones readable from disk (a zip's are unpacked into a folder the caller owns). Checks
// every name and size first, and counts a zip's bytes again while unpacking, as the sizes an
// archive declares may lie. Any thread; blocking. Throws PadImportError.
class PadPackSource {
  public:
    PadPackSource(QString path, PadPackLimits limits);

    // Every file's name, relative to the pack (a zip entry's own name).
    const std::vector<std::string>& names() const { return m_names; }

    // Local paths of `chosen` (names from names()), by name. A zip's files are written below
    // `unpackFolder`; a folder's are read in place.
    std::map<std::string, QString> materialise(const std::vector<std::string>& chosen,
                                               const QString& unpackFolder,
                                               const std::atomic<bool>& cancelled) const;

    bool isZip() const { return m_zip; }

  private:
    void listFolder();
    void listZip();

    QString m_path;
    PadPackLimits m_limits;
    bool m_zip = false;
    std::vector<std::string> m_names;
    std::map<std::string, std::int64_t> m_declaredBytes;
};

}  // namespace velmora
