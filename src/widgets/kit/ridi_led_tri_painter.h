#pragma once

#include "widgets/kit/kit_style.h"
#include "widgets/kit/triangle_led_painter.h"

namespace velmora {

// The amber LED of the mixer's filter section.
class RidiLedTriPainter : public TriangleLedPainter {
  public:
    explicit RidiLedTriPainter(bool lit = false, QRgb onColor = kit::kLedAmber)
        : TriangleLedPainter(lit, onColor) {}
};

}  // namespace velmora
