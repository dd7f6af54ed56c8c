/*
 * Forwards its arguments to RidiNavButton with the side fixed at 20, adding nothing else.
 */
#include "widgets/kit/mini_arrow_button.h"

namespace velmora {

MiniArrowButton::MiniArrowButton(BarIcon icon, bool enabled, std::function<void()> onTap,
                                 QWidget* parent)
    : RidiNavButton(icon, enabled, std::move(onTap), kSide, parent) {}

}  // namespace velmora
