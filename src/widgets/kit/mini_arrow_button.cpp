/*
 * Adds nothing to RidiNavButton beyond fixing its side at kSide.
 */
#include "widgets/kit/mini_arrow_button.h"

namespace velmora {

MiniArrowButton::MiniArrowButton(BarIcon icon, bool enabled, QWidget* parent)
    : RidiNavButton(icon, enabled, kSide, parent) {}

}  // namespace velmora
