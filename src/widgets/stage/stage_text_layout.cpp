/*
 * Works out where each text of the stage view goes, in which font and colour, without drawing
 * anything. The constructor does it all: it splits the height into rows, reserves one as the band
 * for the beat lamps, and lets one place function per text row fit its texts and pass them to add,
 * which records the items. Sizes derive from the row heights first and shrink only when the width
 * is too small. Texts of different sizes in a row are aligned on baselines, not on tops. A new
 * size or new texts need a new layout.
 */
#include "widgets/stage/stage_text_layout.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "desktop/display_fonts.h"
#include "widgets/kit/palette.h"

namespace velmora {
namespace {

// Shares of the height inside the margins; what is left is spread between the rows.
constexpr qreal kVerticalMarginShare = 0.03;
constexpr qreal kSideMarginShare = 0.025;
constexpr int kMinMargin = 8;
// The height shares of the rows from top to bottom, and the number of gaps that divide what they
// leave over. The shares must add up to less than 1 or the gaps vanish.
struct RowShares {
    qreal name;
    qreal section;
    qreal tempo;
    qreal lamps;
    qreal next;
    int gaps;
};
// These add up to 0.85, which leaves 0.05 of the height for each of the 3 gaps; the shares with a
// section row add up to 0.88 and leave 0.03 for each of 4.
constexpr RowShares kPlainShares{0.15, 0.0, 0.45, 0.16, 0.09, 3};
// The section row takes from every other row, the tempo least: it still reads from the back.
constexpr RowShares kSectionShares{0.14, 0.11, 0.41, 0.14, 0.08, 4};

// Within the tempo row, relative to the digits' pixel size.
constexpr qreal kUnitShare = 0.25;
constexpr qreal kUnitGapShare = 0.08;
constexpr qreal kColumnGapShare = 0.25;
// The gap between the metre and the key below it, as a share of the row's height.
constexpr qreal kMetreKeyGapShare = 0.04;
// The widest texts a song is likely to bring: the row is sized for them, so its type does not
// change size from one song to the next.
const QString kWidestTempo = QStringLiteral("888");
const QString kWidestMetre = QStringLiteral("12/8");
const QString kWidestKey = QStringLiteral("F#m");
const QString kTempoUnit = QStringLiteral("BPM");
// As the setlist's cards write a song without a key.
const QString kNoKey = QStringLiteral("--");

const QString kNextCaption = QStringLiteral("PRÓXIMA");
constexpr qreal kCaptionShare = 0.7;
constexpr qreal kCaptionGapShare = 0.6;

// The next section, relative to the section row's type; it gets at most this share of the width.
const QString kNextSectionCaption = QStringLiteral("PRÓXIMA SEÇÃO");
constexpr qreal kNextSectionShare = 0.55;
constexpr qreal kNextSectionWidthShare = 0.45;
constexpr qreal kSectionGapShare = 0.5;

// A name shrinks to this share of its row's size before it is cut: below it, it no longer
// reads from the back of a stage.
constexpr qreal kShrinkLimit = 0.5;
constexpr int kMinPixelSize = 6;

// Heavy strokes carry further; the embedded family goes from 400 to 900.
constexpr int kNameWeight = 700;
constexpr int kTempoWeight = 700;
constexpr int kUnitWeight = 600;
constexpr int kSideWeight = 700;
constexpr int kCaptionWeight = 600;
constexpr int kNextWeight = 600;
constexpr int kSectionWeight = 700;
// The size at which a font's height per pixel is measured; a large one keeps rounding in the
// metrics small.
constexpr int kProbePixelSize = 100;

QFont fontAt(int pixelSize, int weight) {
    return DisplayFonts::display(pixelSize, weight);
}

qreal advance(const QFont& font, const QString& text) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

int lineHeight(const QFont& font) {
    // Rounded up, so a line said to fit a row is not a fraction too tall for it.
    return static_cast<int>(std::ceil(QFontMetricsF(font).height()));
}

qreal ascent(const QFont& font) {
    return QFontMetricsF(font).ascent();
}

// The largest pixel size whose line fits `height`.
int pixelSizeForHeight(int height, int weight) {
    // Estimates from the probe, then steps down while the real line is too tall. With 1.2 of
    // height per pixel, a row of 141 gives 117, whose line of 140.4 counts as 141 and fits. The
    // result is at least 1, even for a height of zero.
    const qreal perPixel =
        QFontMetricsF(fontAt(kProbePixelSize, weight)).height() / kProbePixelSize;
    int pixelSize = std::max(1, static_cast<int>(std::floor(height / perPixel)));
    while (pixelSize > 1 && lineHeight(fontAt(pixelSize, weight)) > height) --pixelSize;
    return pixelSize;
}

struct Fitted {
    QFont font;
    QString text;
};

// `text` at the largest size up to `fullSize` that fits `width`, cut with an ellipsis only
// when even the smallest readable size is too wide.
Fitted fitToWidth(const QString& text, int fullSize, int weight, qreal width) {
    // Half the full size but no less than 6, and never above the full size: 100 may shrink to 50,
    // 8 to 6, and 4 stays 4.
    const int minSize =
        std::min(fullSize, std::max(kMinPixelSize, static_cast<int>(fullSize * kShrinkLimit)));
    int size = fullSize;
    const qreal fullAdvance = advance(fontAt(size, weight), text);
    if (fullAdvance > width) {
        // Scales in proportion, then steps down, as text widths need not shrink exactly with the
        // size. From size 100 into a width of 300, a text 400 wide goes to 75 or just below; one
        // 900 wide would need 33, stops at 50 and is cut.
        size = std::max(minSize, static_cast<int>(std::floor(fullSize * width / fullAdvance)));
        while (size > minSize && advance(fontAt(size, weight), text) > width) --size;
    }
    const QFont font = fontAt(size, weight);
    if (advance(font, text) <= width) return {font, text};
    return {font, QFontMetricsF(font).elidedText(text, Qt::ElideRight, width)};
}

}  // namespace

QRgb StageTextLayout::pageColour() {
    return theme::kPageBackground.rgba();
}

// `keyAbsent` affects the key alone: its placeholder is muted instead of amber. The unit and the
// captions leave the switch for the muted colour at the end.
QRgb StageTextLayout::colourOf(Role role, bool keyAbsent) {
    switch (role) {
        case Role::name:
            return kit::kNameText;
        case Role::tempo:
            return kit::kLampRed;
        case Role::metre:
        case Role::nextName:
        case Role::nextSection:
            return kit::kText;
        case Role::section:
            return kit::kLedGreen;
        case Role::key:
            return keyAbsent ? kit::kMutedText : kit::kLedAmber;
        case Role::tempoUnit:
        case Role::nextCaption:
        case Role::nextSectionCaption:
            break;
    }
    return kit::kMutedText;
}

// For a height of 1000 without sections, the margins are 30 and the content 940 high. The gaps are
// 47, the name row starts at 30, the tempo row at 218, and the last row ends at 970.
StageTextLayout::StageTextLayout(QSize size, const Texts& texts) {
    const int marginY =
        std::max(kMinMargin, static_cast<int>(std::lround(size.height() * kVerticalMarginShare)));
    m_sideMargin =
        std::max(kMinMargin, static_cast<int>(std::lround(size.width() * kSideMarginShare)));
    // Clamped to zero for a window smaller than its margins; the place functions then skip rows
    // without height.
    const int contentWidth = std::max(0, size.width() - 2 * m_sideMargin);
    const qreal contentHeight = std::max(0, size.height() - 2 * marginY);
    // Either section text brings in the section row, so the other rows keep their places when only
    // one of the two is present.
    const bool sections = !texts.section.isEmpty() || !texts.nextSection.isEmpty();
    const RowShares& shares = sections ? kSectionShares : kPlainShares;
    const qreal gap =
        contentHeight *
        (1 - shares.name - shares.section - shares.tempo - shares.lamps - shares.next) /
        shares.gaps;

    qreal top = marginY;
    // Each call moves `top` on, so the rows must be requested in their order on screen. `top`
    // stays fractional to keep rounding from adding up; each row's top is rounded up and its
    // height down.
    const auto nextRow = [&](qreal share) {
        const QRect row(m_sideMargin, static_cast<int>(std::ceil(top)), contentWidth,
                        static_cast<int>(std::floor(contentHeight * share)));
        top += contentHeight * share + gap;
        return row;
    };
    const QRect nameRow = nextRow(shares.name);
    // Not requested without sections, since the call would use up a gap even with a share of zero.
    const QRect sectionRow = sections ? nextRow(shares.section) : QRect();
    const QRect tempoRow = nextRow(shares.tempo);
    const QRect lampRow = nextRow(shares.lamps);
    const QRect nextSongRow = nextRow(shares.next);
    // Spans the full width, unlike the text rows; the side margin is kept separately in
    // m_sideMargin.
    m_lampBand = QRect(0, lampRow.top(), size.width(), lampRow.height());

    // The rows are fixed by now whatever the texts, so a missing name or next song leaves its row
    // blank and moves nothing.
    placeName(nameRow, texts.name);
    if (sections) placeSection(sectionRow, texts);
    placeTempo(tempoRow, texts);
    placeNext(nextSongRow, texts.nextName);
}

// Callers give the top left of the line box; the item stores the baseline origin that text drawing
// takes, rounded to whole pixels.
void StageTextLayout::add(Role role, const QString& text, const QFont& font, QPointF topLeft,
                          bool keyAbsent) {
    if (text.isEmpty()) return;
    const QFontMetricsF metrics(font);
    const QPoint origin = QPointF(topLeft.x(), topLeft.y() + metrics.ascent()).toPoint();
    const QRectF line(origin.x(), origin.y() - metrics.ascent(), metrics.horizontalAdvance(text),
                      metrics.height());
    // Glyphs may reach past their advance or line height, so the item's rectangle joins the line
    // box with the ink, both measured from the rounded origin.
    const QRectF ink = metrics.tightBoundingRect(text).translated(origin);
    m_items.push_back(
        {role, text, font, origin, (line | ink).toAlignedRect(), colourOf(role, keyAbsent)});
}

void StageTextLayout::placeName(const QRect& row, const QString& name) {
    if (name.isEmpty() || row.height() <= 0) return;
    const int fullSize = pixelSizeForHeight(row.height(), kNameWeight);
    const Fitted fitted = fitToWidth(name, fullSize, kNameWeight, row.width());
    // A shrunk name keeps the baseline a name of full size has.
    const qreal baseline = row.top() + ascent(fontAt(fullSize, kNameWeight));
    add(Role::name, fitted.text, fitted.font, {qreal(row.left()), baseline - ascent(fitted.font)});
}

// Puts the digits and their unit at the left, and the metre above the key at the right. Sizes
// start from the height: in a row of 423, the gap between metre and key is 17 and each of them
// gets a line of 203.
void StageTextLayout::placeTempo(const QRect& row, const Texts& texts) {
    if (row.height() <= 0) return;
    const bool keyAbsent = texts.key.isEmpty();
    const QString key = keyAbsent ? kNoKey : texts.key;
    const int metreKeyGap =
        std::max(1, static_cast<int>(std::lround(row.height() * kMetreKeyGapShare)));
    int digitSize = pixelSizeForHeight(row.height(), kTempoWeight);
    int sideSize = pixelSizeForHeight((row.height() - metreKeyGap) / 2, kSideWeight);
    const auto unitFont = [](int digits) {
        return fontAt(std::max(1, static_cast<int>(std::lround(digits * kUnitShare))), kUnitWeight);
    };
    // The width needed at given sizes, counting the wider of the real texts and the widest likely
    // ones. Digits of 300 add 24 before the unit and 75 before the side column.
    const auto rowWidth = [&](int digits, int side) {
        const QFont digitFont = fontAt(digits, kTempoWeight);
        const QFont sideFont = fontAt(side, kSideWeight);
        const qreal tempo =
            std::max(advance(digitFont, texts.tempo), advance(digitFont, kWidestTempo));
        const qreal column =
            std::max({advance(sideFont, texts.metre), advance(sideFont, key),
                      advance(sideFont, kWidestMetre), advance(sideFont, kWidestKey)});
        return std::ceil(tempo) + digits * (kUnitGapShare + kColumnGapShare) +
               std::ceil(advance(unitFont(digits), kTempoUnit)) + std::ceil(column);
    };
    // Too wide: the whole row shrinks together, so the digits keep their lead.
    for (qreal width = rowWidth(digitSize, sideSize); width > row.width() && digitSize > 1;
         width = rowWidth(digitSize, sideSize)) {
        const qreal scale = row.width() / width;
        // Taking at least one pixel off makes the loop end even when the scale rounds back to the
        // same size. In a row of 1000, a needed width of 1250 scales by 0.8, turning digits of 300
        // into 240 and side texts of 140 into 112.
        digitSize = std::max(1, std::min(digitSize - 1, static_cast<int>(digitSize * scale)));
        sideSize = std::max(1, std::min(sideSize - 1, static_cast<int>(sideSize * scale)));
    }

    const QFont digitFont = fontAt(digitSize, kTempoWeight);
    // Shrunk digits no longer fill the row, so they are centred in its height; the side column
    // below is centred likewise.
    const qreal digitsTop = row.top() + (row.height() - lineHeight(digitFont)) / 2;
    add(Role::tempo, texts.tempo, digitFont, {qreal(row.left()), digitsTop});
    const qreal baseline = digitsTop + ascent(digitFont);
    const QFont unit = unitFont(digitSize);
    // Follows the actual digits rather than the widest tempo, so the unit stays close to a
    // two-digit tempo as well.
    const qreal unitLeft =
        row.left() + std::ceil(advance(digitFont, texts.tempo)) + digitSize * kUnitGapShare;
    add(Role::tempoUnit, kTempoUnit, unit, {std::ceil(unitLeft), baseline - ascent(unit)});

    const QFont sideFont = fontAt(sideSize, kSideWeight);
    const int sideHeight = lineHeight(sideFont);
    const int columnTop = row.top() + (row.height() - 2 * sideHeight - metreKeyGap) / 2;
    // Metre and key each end at this edge, so their left ends vary with their widths.
    const int right = row.left() + row.width();
    add(Role::metre, texts.metre, sideFont,
        {right - std::ceil(advance(sideFont, texts.metre)), qreal(columnTop)});
    add(Role::key, key, sideFont,
        {right - std::ceil(advance(sideFont, key)), qreal(columnTop + sideHeight + metreKeyGap)},
        keyAbsent);
}

void StageTextLayout::placeNext(const QRect& row, const QString& nextName) {
    if (nextName.isEmpty() || row.height() <= 0) return;
    const int nameSize = pixelSizeForHeight(row.height(), kNextWeight);
    const QFont nameFont = fontAt(nameSize, kNextWeight);
    const QFont caption = fontAt(
        std::max(1, static_cast<int>(std::lround(nameSize * kCaptionShare))), kCaptionWeight);
    const qreal baseline = row.top() + ascent(nameFont);
    // Added before the room for the name is known, so in a very narrow row the caption can stand
    // alone.
    add(Role::nextCaption, kNextCaption, caption, {qreal(row.left()), baseline - ascent(caption)});
    const qreal nameLeft = std::ceil(row.left() + std::ceil(advance(caption, kNextCaption)) +
                                     caption.pixelSize() * kCaptionGapShare);
    // The caption keeps its size and the name takes what is left, shrinking first and then being
    // cut.
    const qreal room = row.left() + row.width() - nameLeft;
    if (room <= 0) return;
    const Fitted fitted = fitToWidth(nextName, nameSize, kNextWeight, room);
    add(Role::nextName, fitted.text, fitted.font, {nameLeft, baseline - ascent(fitted.font)});
}

// Places the next section first, because its width decides how much is left for the current one.
// Without a next section the current one may use the whole row.
void StageTextLayout::placeSection(const QRect& row, const Texts& texts) {
    if (row.height() <= 0) return;
    const int fullSize = pixelSizeForHeight(row.height(), kSectionWeight);
    const qreal baseline = row.top() + ascent(fontAt(fullSize, kSectionWeight));
    int currentRight = row.left() + row.width();
    if (!texts.nextSection.isEmpty()) {
        // The next section at the right, its caption before it, both on the current's baseline.
        const int nextSize =
            std::max(1, static_cast<int>(std::lround(fullSize * kNextSectionShare)));
        const QFont caption = fontAt(
            std::max(1, static_cast<int>(std::lround(nextSize * kCaptionShare))), kCaptionWeight);
        const qreal captionWidth = std::ceil(advance(caption, kNextSectionCaption));
        const qreal captionGap = std::ceil(caption.pixelSize() * kCaptionGapShare);
        // The share covers caption, gap and name together: in a row of 1520 that is 684, and a
        // caption of 250 with a gap of 19 leaves 415 for the name. With nothing left, caption and
        // name are both dropped and the current section keeps the full width.
        const qreal room =
            std::floor(row.width() * kNextSectionWidthShare) - captionWidth - captionGap;
        if (room > 0) {
            const Fitted fitted = fitToWidth(texts.nextSection, nextSize, kNextWeight, room);
            const qreal nameWidth = std::ceil(advance(fitted.font, fitted.text));
            // Built from the right edge leftwards. With the row from 40 to 1560, a name 200 wide
            // starts at 1360 and its caption at 1091.
            const qreal nameLeft = row.left() + row.width() - nameWidth;
            const qreal captionLeft = nameLeft - captionGap - captionWidth;
            add(Role::nextSectionCaption, kNextSectionCaption, caption,
                {captionLeft, baseline - ascent(caption)});
            add(Role::nextSection, fitted.text, fitted.font,
                {nameLeft, baseline - ascent(fitted.font)});
            // Keeps half the current section's type size clear before the caption: at size 80 the
            // current name must end by 1051.
            currentRight = static_cast<int>(std::floor(captionLeft)) -
                           static_cast<int>(std::ceil(fullSize * kSectionGapShare));
        }
    }
    const qreal room = currentRight - row.left();
    if (texts.section.isEmpty() || room <= 0) return;
    const Fitted fitted = fitToWidth(texts.section, fullSize, kSectionWeight, room);
    add(Role::section, fitted.text, fitted.font,
        {qreal(row.left()), baseline - ascent(fitted.font)});
}

}  // namespace velmora
