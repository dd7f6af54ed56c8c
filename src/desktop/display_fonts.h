#pragma once

#include <QFont>
#include <QString>

namespace velmora {

// The display typeface (Orbitron, embedded) and the monospace face of captions.
class DisplayFonts {
  public:
    // Registers the embedded fonts; call once after the application object exists.
    static void load();
    // "Orbitron" when it was loaded, else a monospace family so the display still reads.
    static QString displayFamily();
    static QString monospaceFamily();
    static QFont display(qreal pixelSize, int weight, qreal letterSpacing = 0);
    static QFont monospace(qreal pixelSize, int weight, qreal letterSpacing = 0);
};

}  // namespace velmora
