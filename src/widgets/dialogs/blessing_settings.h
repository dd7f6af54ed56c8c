#pragma once

#include <QString>

#include "build_settings.h"

namespace velmora {

// The deployer's personal data shown by the blessing dialog.
struct BlessingSettings {
    QString developerName;
    QString developerEmail;
    QString donationKey;
    // A Qt resource or file path of a square image.
    QString qrImagePath;

    static BlessingSettings fromBuild() {
        return {QString::fromUtf8(build::kDeveloperName), QString::fromUtf8(build::kDeveloperEmail),
                QString::fromUtf8(build::kDonationKey),
                QStringLiteral(":/assets/images/qrcode_pix.png")};
    }
};

}  // namespace velmora
