#pragma once

#include <QString>

#include "services/download_failure.h"

namespace velmora {

// What the download screen tells the musician about a failed attempt, in two short lines: what
// happened, and what to do about it. The technical account stays in the debug log.
struct DownloadFailureNotice {
    QString what;
    QString advice;

    static DownloadFailureNotice forFailure(const DownloadFailure& failure);
    // The library is in place but the preference saying so could not be stored.
    static DownloadFailureNotice forUnsavedPreference();

    friend bool operator==(const DownloadFailureNotice&, const DownloadFailureNotice&) = default;
};

}  // namespace velmora
