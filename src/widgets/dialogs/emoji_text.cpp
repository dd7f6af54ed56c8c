#include "widgets/dialogs/emoji_text.h"

#include <QList>

namespace velmora {
namespace {

constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kEmojiPresentation = 0xFE0F;

bool isEmoji(char32_t c) {
    return (c >= 0x1F000 && c <= 0x1FAFF)    // pictographs, faces, gestures, flags
           || (c >= 0x2600 && c <= 0x27BF)   // miscellaneous symbols and dingbats
           || (c >= 0x2300 && c <= 0x23FF)   // watch, hourglass, media controls
           || (c >= 0x2B00 && c <= 0x2BFF);  // stars and arrows with emoji forms
}

// Joiners and the presentation selector belong to the emoji they follow.
bool continuesEmoji(char32_t c) {
    return c == kZeroWidthJoiner || c == kEmojiPresentation;
}

QString escaped(const QString& text) {
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

}  // namespace

QString withColourEmoji(const QString& plainText) {
    const QString open =
        QStringLiteral("<span style=\"font-family:'%1'\">").arg(QLatin1String(kColourEmojiFamily));
    const QString close = QStringLiteral("</span>");

    QString html;
    QString run;
    bool inEmoji = false;
    auto flush = [&] {
        if (run.isEmpty()) return;
        html += inEmoji ? open + escaped(run) + close : escaped(run);
        run.clear();
    };
    const QList<uint> codePoints = plainText.toUcs4();
    for (const uint code : codePoints) {
        const auto c = static_cast<char32_t>(code);
        const bool emoji = isEmoji(c) || (inEmoji && continuesEmoji(c));
        if (emoji != inEmoji) {
            flush();
            inEmoji = emoji;
        }
        run += QString::fromUcs4(&c, 1);
    }
    flush();
    return html;
}

}  // namespace velmora
