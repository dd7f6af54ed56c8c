/*
 * Lays out and paints a row of lamps whose look follows from the lit index and the accent flag.
 * setInputs() compares each lamp's old and new look and asks for a repaint of just the areas that
 * differ, unless the count or the grouping changes the whole layout. paintEvent() then visits the
 * lamps touching the dirty region and paints each through the cache for its look, with
 * renderLook() as the drawing step. Layout queries and painting share lampArea(), so they agree on
 * where a lamp and its glow lie.
 */
#include "widgets/metronome/beat_lamps.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "widgets/kit/kit_style.h"

namespace velmora {
namespace {

constexpr qreal kBorderWidth = 1.5;
constexpr qreal kBorderOpacity = 0.6;
constexpr qreal kInnerGlowOpacity = 0.7;
constexpr qreal kInnerGlowSpread = 2;
constexpr qreal kInnerGlowBlur = 10;
constexpr qreal kOuterGlowOpacity = 0.3;
constexpr qreal kOuterGlowSpread = 4;
constexpr qreal kOuterGlowBlur = 20;
// The glow is faded to nothing over this many pixels at the row's top and bottom, so it is
// not cut off there.
constexpr qreal kFadeBand = 12;

GlowLayer outerGlow(QRgb color) {
    return {.color = kit::withOpacity(color, kOuterGlowOpacity),
            .sigma = GaussianBlur::sigmaForRadius(kOuterGlowBlur),
            .spread = kOuterGlowSpread};
}

GlowLayer innerGlow(QRgb color) {
    return {.color = kit::withOpacity(color, kInnerGlowOpacity),
            .sigma = GaussianBlur::sigmaForRadius(kInnerGlowBlur),
            .spread = kInnerGlowSpread};
}

int glowMargin() {
    // Rounded up so that the area in whole pixels holds the full reach. The colour is a
    // placeholder, as the margin has to be the same for green and amber.
    return static_cast<int>(std::ceil(outerGlow(0).reach()));
}

}  // namespace

BeatLamps::BeatLamps(int count, std::optional<int> lit, bool accent, unsigned groupStarts,
                     QWidget* parent)
    : QWidget(parent), m_count(count), m_groupStarts(groupStarts), m_lit(lit), m_accent(accent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

void BeatLamps::setInputs(int count, std::optional<int> lit, bool accent, unsigned groupStarts) {
    const std::optional<int> oldLit = m_lit;
    const bool oldAccent = m_accent;
    m_lit = lit;
    m_accent = accent;
    if (count != m_count || groupStarts != m_groupStarts) {
        m_count = count;
        m_groupStarts = groupStarts;
        updateGeometry();
        update();
        return;
    }
    for (int i = 0; i < m_count; ++i) {
        // With the accent on, a step from beat 0 to beat 1 repaints two lamps: 0 goes from green
        // to off and 1 from off to amber. Switching the accent while lamp 3 is lit repaints none.
        if (lookFor(i, oldLit, oldAccent) != lookFor(i, lit, accent)) update(lampArea(i));
    }
}

BeatLamps::Look BeatLamps::lookFor(int index, std::optional<int> lit, bool accent) {
    if (!lit || *lit != index) return off;
    return accent && index == 0 ? green : amber;
}

BeatLamps::Look BeatLamps::lookOf(int index) const {
    return lookFor(index, m_lit, m_accent);
}

QRgb BeatLamps::lampColor(int index) const {
    switch (lookOf(index)) {
        case green:
            return kit::kLedGreen;
        case amber:
            return kit::kLedAmber;
        case off:
            break;
    }
    return kit::kLedOff;
}

int BeatLamps::renderCount() const {
    int total = 0;
    for (const LookCache& look : m_looks) total += look.renderCount();
    return total;
}

bool BeatLamps::opensGroup(int index) const {
    // The first lamp never has a gap before it. The limit of 32 keeps the shift within the bits of
    // the mask, since a larger shift is undefined. A mask of 8 has bit 3 set, so lamp 3 opens a
    // group.
    return index > 0 && index < 32 && (m_groupStarts >> static_cast<unsigned>(index) & 1U) != 0;
}

// Counts the gaps to the left of lamp `index`, its own included. For the last lamp that is the
// number of gaps in the row.
int BeatLamps::groupGapsBefore(int index) const {
    int gaps = 0;
    for (int i = 1; i <= index && i < m_count; ++i)
        if (opensGroup(i)) ++gaps;
    return gaps;
}

int BeatLamps::rowWidth(int spacing) const {
    if (m_count <= 0) return 0;
    // Six lamps with one group start take 6 * 14 + 5 * 14 + 10 = 164 pixels at the normal spacing.
    return m_count * kDiameter + (m_count - 1) * spacing + groupGapsBefore(m_count - 1) * kGroupGap;
}

int BeatLamps::fittedSpacing() const {
    if (m_count < 2 || rowWidth(kSpacing) <= width()) return kSpacing;
    // The width left after lamps and group gaps is shared between the lamps. For that same row in
    // 140 pixels, 140 - 94 = 46 and 46 / 5 gives 9, so the row takes 139. Rounding down keeps it
    // within the width; below the minimum spacing the row overflows evenly on both sides.
    const int room = width() - rowWidth(0);
    return std::max(kMinSpacing, room / (m_count - 1));
}

QSize BeatLamps::sizeHint() const {
    return {rowWidth(kSpacing), kHeight};
}

QSize BeatLamps::minimumSizeHint() const {
    return {rowWidth(kMinSpacing), kHeight};
}

QRect BeatLamps::lampArea(int index) const {
    const int spacing = fittedSpacing();
    const int left = (width() - rowWidth(spacing)) / 2 + index * (kDiameter + spacing) +
                     groupGapsBefore(index) * kGroupGap;
    const int margin = glowMargin();
    // Each area has the same size, so one cached look fits any lamp. Areas of neighbours may
    // overlap, as the glow margin is not part of the spacing.
    return {left - margin, 0, kDiameter + 2 * margin, height()};
}

void BeatLamps::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    for (int i = 0; i < m_count; ++i) {
        const QRect area = lampArea(i);
        if (!event->region().intersects(area)) continue;
        const Look look = lookOf(i);
        // The Look value is the index into m_looks, so the enum and the array size must change
        // together.
        m_looks[look].paint(painter, QRectF(area), [this, look, &area](QPainter& p) {
            renderLook(p, look, QSizeF(area.size()));
        });
    }
}

void BeatLamps::renderLook(QPainter& painter, Look look, const QSizeF& size) const {
    // Centred in the area, the disc starts one glow margin from the left, which matches the offset
    // lampArea() took off.
    const QRectF lamp((size.width() - kDiameter) / 2, (size.height() - kDiameter) / 2, kDiameter,
                      kDiameter);
    if (look == off) {
        painter.setBrush(kit::rgba(kit::kLedOff));
        painter.setPen(QPen(kit::rgba(kit::kLampOffBorder), kBorderWidth));
        // A pen straddles its path, so insetting by half the border keeps the outline within the
        // lamp's diameter.
        painter.drawEllipse(lamp.adjusted(kBorderWidth / 2, kBorderWidth / 2, -kBorderWidth / 2,
                                          -kBorderWidth / 2));
        return;
    }
    const QRgb color = look == green ? kit::kLedGreen : kit::kLedAmber;
    QPainterPath circle;
    circle.addEllipse(lamp);
    SoftShadow::paint(painter, circle, outerGlow(color));
    SoftShadow::paint(painter, circle, innerGlow(color));
    QLinearGradient fade(0, 0, 0, size.height());
    const qreal band = kFadeBand / size.height();
    fade.setColorAt(0, Qt::transparent);
    fade.setColorAt(band, Qt::black);
    fade.setColorAt(1 - band, Qt::black);
    fade.setColorAt(1, Qt::transparent);
    // This mode multiplies what is already drawn by the gradient's alpha, so it must come after
    // the glows and before the disc. At a height of 56 the fade covers the outer 12 pixels, clear
    // of the disc at 21 to 35. The normal mode has to be restored for the disc to be drawn over
    // the glow.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.fillRect(QRectF(QPointF(), size), fade);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    painter.setBrush(kit::rgba(color));
    painter.setPen(QPen(kit::withOpacity(color, kBorderOpacity), kBorderWidth));
    painter.drawEllipse(
        lamp.adjusted(kBorderWidth / 2, kBorderWidth / 2, -kBorderWidth / 2, -kBorderWidth / 2));
}

}  // namespace velmora
