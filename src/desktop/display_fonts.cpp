/*
 * Registers the bundled TrueType files with Qt and builds sized, weighted fonts from a display or
 * a monospace family. The display family is looked up on each request, so fonts requested before
 * load() fall back to the system's fixed-width family unless Orbitron is already installed.
 */
#include "desktop/display_fonts.h"

#include <QDir>
#include <QFontDatabase>

namespace velmora {
namespace {

QFont makeFont(const QString& family, qreal pixelSize, int weight, qreal letterSpacing) {
    QFont font(family);
    // Qt accepts only pixel sizes above zero: 0.4 rounds to 0 and is raised to 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(static_cast<QFont::Weight>(weight));
    if (letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

}  // namespace

void DisplayFonts::load() {
    const QDir fonts(QStringLiteral(":/fonts"));
    for (const QString& name : fonts.entryList({QStringLiteral("*.ttf")})) {
        QFontDatabase::addApplicationFont(fonts.filePath(name));
    }
}

QString DisplayFonts::displayFamily() {
    static const QString kOrbitron = QStringLiteral("Orbitron");
    return QFontDatabase::families().contains(kOrbitron) ? kOrbitron : monospaceFamily();
}

QString DisplayFonts::monospaceFamily() {
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

QFont DisplayFonts::display(qreal pixelSize, int weight, qreal letterSpacing) {
    return makeFont(displayFamily(), pixelSize, weight, letterSpacing);
}

QFont DisplayFonts::monospace(qreal pixelSize, int weight, qreal letterSpacing) {
    QFont font = makeFont(monospaceFamily(), pixelSize, weight, letterSpacing);
    // The style hint steers Qt to another fixed-width face if the named family can't be matched.
    font.setStyleHint(QFont::Monospace);
    return font;
}

}  // namespace velmora
