#pragma once

#include "widgets/kit/kit_style.h"
#include "widgets/kit/triangle_led_painter.h"

namespace velmora {

// The green LED of the toggle rows.
class RidiLedPainter : public TriangleLedPainter {
  public:
    explicit RidiLedPainter(bool lit = false, QRgb onColor = kit::kLedGreen)
        : TriangleLedPainter(lit, onColor) {}
};

}  // namespace velmora
