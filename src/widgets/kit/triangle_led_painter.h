#pragma once

#include <QRgb>

#include "widgets/kit/look_cache.h"

class QPainter;
class QRectF;

namespace velmora {

// A triangular LED pointing up that fills the box it is painted into. Lit, it is filled with
// its colour and overlaid with the same triangle blurred (sigma 4) at 40 % opacity, a glow that
// spills up to glowMargin() outside the box; unlit, it is dark grey with no glow. The drawing is
// cached and redone only when `lit`, the colour, the box size or the pixel ratio changes.
// UI thread.
class TriangleLedPainter {
  public:
    TriangleLedPainter(bool lit, QRgb onColor);

    void setInputs(bool lit, QRgb onColor);
    void setLit(bool lit) { setInputs(lit, m_onColor); }
    bool lit() const { return m_lit; }
    QRgb onColor() const { return m_onColor; }

    // Paints into `box` (the caller's logical coordinates); the glow reaches outside it.
    void paint(QPainter& painter, const QRectF& box);

    // How far the glow reaches beyond the box, logical pixels.
    static int glowMargin();
    // How often the LED has been drawn (diagnostics and tests).
    int renderCount() const { return m_cache.renderCount(); }

  private:
    void render(QPainter& painter, qreal width, qreal height) const;

    bool m_lit;
    QRgb m_onColor;
    LookCache m_cache;
};

}  // namespace velmora
