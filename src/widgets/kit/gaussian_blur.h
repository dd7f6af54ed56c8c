#pragma once

#include <QImage>

namespace velmora {

// Separable Gaussian blur of 8-bit alpha masks, used for every glow and soft shadow of the kit.
// UI thread or any worker; no shared state.
class GaussianBlur {
  public:
    // Blurs `mask` (Format_Alpha8) in place with standard deviation `sigma` in pixels of the
    // image. A sigma of 0 or less leaves the mask untouched.
    static void blurAlpha(QImage& mask, qreal sigma);

    // Box shadows are specified by a blur radius; the usual reading is sigma = r / sqrt(3) + 0.5.
    static qreal sigmaForRadius(qreal blurRadius);

    // How far (in pixels) a blur of `sigma` visibly spreads beyond the shape: three sigma, where
    // less than half a percent of the intensity is left.
    static int extent(qreal sigma);
};

}  // namespace velmora
