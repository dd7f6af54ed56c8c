#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

#include "services/download_failure.h"

namespace velmora {

// One report of a sound-library download. A run reports 0/0 first, then received/total for
// every piece of the body, and ends with 1/1 done on success or 0/0 done with `error` when the
// download failed, carrying why. Bytes; `total` is -1 while the size is unknown (no length
// announced, or the body is content-encoded so the announced length is not the zip file's).
struct DownloadProgress {
    qint64 received = 0;
    qint64 total = 0;
    bool done = false;
    std::optional<DownloadFailure> error;

    friend bool operator==(const DownloadProgress&, const DownloadProgress&) = default;
};

}  // namespace velmora
