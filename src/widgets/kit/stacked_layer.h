#pragma once

#include <QWidget>

namespace velmora {

// A widget drawn under or over its siblings on purpose (a module's shadow, a modal layer over a
// screen) carries this property, so that a look at a screen's layout does not take it for a
// control covering another or cut off at its parent's edge.
inline constexpr const char* kStackedLayerProperty = "velmoraStackedLayer";

inline void markAsStackedLayer(QWidget& widget) {
    widget.setProperty(kStackedLayerProperty, true);
}

}  // namespace velmora
