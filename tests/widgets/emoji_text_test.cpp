/*
 * Table test of withColourEmoji(), which turns plain text into HTML: emoji runs go into a span
 * that names the colour font, other text is escaped, and line breaks become break tags.
 */
#include <gtest/gtest.h>

#include "widgets/dialogs/emoji_text.h"

namespace velmora {
namespace {

TEST(EmojiText, WrapsOnlyTheEmojiRunsInTheColourFamily) {
    const QString open = QStringLiteral("<span style=\"font-family:'Noto Color Emoji'\">");
    const QString close = QStringLiteral("</span>");
    struct Case {
        QString plain;
        QString html;
    };
    // The digits in the coffee case must stay outside the span: Unicode gives digits the Emoji
    // property too, so a check of that property alone would wrap them.
    const Case cases[] = {
        {QStringLiteral("SIM! 🙌"), QStringLiteral("SIM! ") + open + QStringLiteral("🙌") + close},
        // The presentation selector stays with its envelope.
        {QStringLiteral("✉️"), open + QStringLiteral("✉️") + close},
        {QStringLiteral("☕ 12"), open + QStringLiteral("☕") + close + QStringLiteral(" 12")},
        {QStringLiteral("a<b\nc"), QStringLiteral("a&lt;b<br>c")},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(withColourEmoji(c.plain), c.html) << c.plain.toStdString();
    }
}

}  // namespace
}  // namespace velmora
