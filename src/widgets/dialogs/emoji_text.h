#pragma once

#include <QString>

namespace velmora {

// The family that draws emoji in colour.
inline constexpr const char* kColourEmojiFamily = "Noto Color Emoji";

// Turns plain text into rich text for a QLabel or QTextDocument: the text is escaped, "\n"
// becomes a line break and only the emoji runs are wrapped in the colour emoji family. Naming
// that family for the whole text instead would draw digits and Latin letters from it too.
QString withColourEmoji(const QString& plainText);

}  // namespace velmora
