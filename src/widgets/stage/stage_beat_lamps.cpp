/*
 * Draws a row of beat lamps and a fading flash behind them. setInputs compares the new state with
 * the old one, starts or stops the flash and asks for as small a repaint as it can; paintEvent
 * then draws the lamps that the repaint touches, through one cached look per lamp state. Both rely
 * on the same geometry functions, which derive everything from the current inputs, size and side
 * margin. Whatever alters that geometry must also invalidate the cached looks.
 */
#include "widgets/stage/stage_beat_lamps.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "widgets/kit/kit_style.h"

namespace velmora {
namespace {

// A lamp takes at most this share of the band's height; the rest holds its glow.
constexpr qreal kDiameterShare = 0.62;
// Gaps between lamps, as shares of the diameter.
constexpr qreal kSpacingShare = 0.6;
constexpr qreal kGroupGapShare = 0.5;
constexpr qreal kBorderShare = 0.05;
constexpr qreal kMinBorder = 1.5;
constexpr qreal kBorderOpacity = 0.6;
// The glows, sized by the room around the lamp so they fade out before its edge.
constexpr qreal kOuterGlowOpacity = 0.35;
constexpr qreal kOuterGlowSpreadShare = 0.15;
constexpr qreal kInnerGlowOpacity = 0.7;
constexpr qreal kInnerGlowSpreadShare = 0.05;
constexpr qreal kInnerGlowSigmaShare = 0.12;
// Three sigma is how far a blur visibly reaches; a little more keeps rounding inside.
constexpr qreal kSigmasInRoom = 3.5;
constexpr qreal kMinSigma = 0.5;
// A warm white, unlike either lamp colour, so a lit lamp still shows on it. It starts a little
// short of opaque so the lamps on it keep their edges.
constexpr QRgb kFlashColour = kit::kBrightText;
constexpr qreal kFlashPeakOpacity = 0.9;

}  // namespace

StageBeatLamps::StageBeatLamps(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    // Qt does not clear the background under this attribute, so paintEvent has to fill the area
    // itself before drawing.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_flash.setDuration(kFlashMs);
    m_flash.setStartValue(1.0);
    m_flash.setEndValue(0.0);
    m_flash.setEasingCurve(QEasingCurve::OutQuad);
    connect(&m_flash, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // By now the animation is no longer running, so flashStrength gives 0 and this repaint shows
    // the plain band.
    connect(&m_flash, &QVariantAnimation::finished, this, [this] { update(); });
}

// A flash starts when lamp 0 becomes lit, from another lamp or from none. Switching the flash on
// while lamp 0 is already lit starts nothing until the next first beat.
void StageBeatLamps::setInputs(const Inputs& inputs) {
    if (inputs == m_inputs) return;
    const Inputs old = m_inputs;
    m_inputs = inputs;

    if (!inputs.flash || !inputs.lit) {
        if (m_flash.state() == QAbstractAnimation::Running) {
            // Stopping early does not emit finished, so the band has to be repainted here to lose
            // the remaining flash.
            m_flash.stop();
            update();
        }
    } else if (inputs.lit == 0 && old.lit != 0) {
        // start() does nothing on a running animation; stopping first makes the fade begin again
        // at full strength.
        m_flash.stop();
        m_flash.start();
    }

    // Another count or grouping moves and resizes the lamps, so neither the cached looks nor
    // repaints of single lamps would do.
    if (inputs.beats != old.beats || inputs.groupStarts != old.groupStarts) {
        invalidateLooks();
        update();
        return;
    }
    // The row is unchanged here, so lampArea holds for the old and the new state alike. Moving
    // from beat 1 to beat 2 repaints two lamps: the one going out and the one lighting up.
    for (int i = 0; i < m_inputs.beats; ++i) {
        if (lookFor(i, old) != lookFor(i, inputs)) update(lampArea(i));
    }
}

void StageBeatLamps::setSideMargin(int margin) {
    if (margin == m_sideMargin) return;
    m_sideMargin = margin;
    invalidateLooks();
    update();
}

// Qt repaints after a resize by itself; only the cached looks need dropping.
void StageBeatLamps::resizeEvent(QResizeEvent*) {
    invalidateLooks();
}

void StageBeatLamps::invalidateLooks() {
    for (LookCache& look : m_looks) look.invalidate();
}

qreal StageBeatLamps::flashStrength() const {
    // A stopped animation keeps its last value, so without this check a flash cut short would stay
    // on the band.
    if (m_flash.state() != QAbstractAnimation::Running) return 0;
    return m_flash.currentValue().toReal();
}

// Takes the inputs as a parameter so that setInputs can compare old and new. The accent matters
// for lamp 0 alone; a later lit lamp is amber either way.
StageBeatLamps::Look StageBeatLamps::lookFor(int index, const Inputs& inputs) {
    if (!inputs.lit || *inputs.lit != index) return off;
    return inputs.accent && index == 0 ? green : amber;
}

// Counts the group starts from beat 1 up to and including `index`; bit 0 is ignored, as the first
// group needs no gap before it. With 7 beats and bits 2 and 4 set, lamp 1 has 0 gaps before it,
// lamp 2 has 1 and lamp 6 has 2. The limit of 32 keeps the shift within the mask's width.
int StageBeatLamps::groupGapsBefore(int index) const {
    int gaps = 0;
    for (int i = 1; i <= index && i < m_inputs.beats && i < 32; ++i) {
        if ((m_inputs.groupStarts >> static_cast<unsigned>(i) & 1U) != 0) ++gaps;
    }
    return gaps;
}

// Measures the row in lamp diameters, then picks the diameter that fits both ways. Four ungrouped
// lamps take 4 + 3 * 0.6 = 5.8 units; in a band of 600 x 100 with margins of 10, the width would
// allow 580 / 5.8 = 100 but the height allows 62, so the diameter is 62 and the row starts at
// 120.2. At least one lamp is assumed, which keeps the division valid.
StageBeatLamps::RowGeometry StageBeatLamps::rowGeometry() const {
    const int count = std::max(1, m_inputs.beats);
    const qreal units =
        count + (count - 1) * kSpacingShare + groupGapsBefore(count - 1) * kGroupGapShare;
    const qreal room = std::max(0, width() - 2 * m_sideMargin);
    RowGeometry row;
    row.diameter = std::max(0.0, std::min(height() * kDiameterShare, room / units));
    row.spacing = row.diameter * kSpacingShare;
    row.groupGap = row.diameter * kGroupGapShare;
    row.left = (width() - row.diameter * units) / 2;
    return row;
}

QRect StageBeatLamps::lampRect(int index) const {
    const RowGeometry row = rowGeometry();
    const qreal left =
        row.left + index * (row.diameter + row.spacing) + groupGapsBefore(index) * row.groupGap;
    return QRectF(left, (height() - row.diameter) / 2, row.diameter, row.diameter).toRect();
}

QRect StageBeatLamps::lampArea(int index) const {
    const RowGeometry row = rowGeometry();
    // Half the spacing at most, so that neighbouring glows do not run into each other: in the
    // example of 62-pixel lamps, the smaller of 19 above and 18.6 beside, cut to 18.
    const int room = static_cast<int>(std::min((height() - row.diameter) / 2, row.spacing / 2));
    return lampRect(index).adjusted(-room, -room, room, room) & rect();
}

void StageBeatLamps::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor::fromRgba(theme::kPageBackground.rgba()));
    if (const qreal strength = flashStrength(); strength > 0) {
        // Painted before the lamps so that they stay visible on it. The painter is clipped to the
        // region being repainted, so filling the whole widget costs no lamp its picture.
        painter.fillRect(rect(), kit::withOpacity(kFlashColour, strength * kFlashPeakOpacity));
    }
    for (int i = 0; i < m_inputs.beats; ++i) {
        const QRect area = lampArea(i);
        // Tests the region rather than its bounding box: when two distant lamps change, those
        // between them are skipped.
        if (!event->region().intersects(area)) continue;
        const Look look = lookFor(i, m_inputs);
        // The look is drawn in the area's own coordinates, so a lamp at x 120 in an area starting
        // at 102 is drawn at 18.
        const QRect lamp = lampRect(i).translated(-area.topLeft());
        const qreal room = (area.width() - lamp.width()) / 2.0;
        // The enum's values serve as indexes here, so a new look needs a larger array as well.
        m_looks[look].paint(painter, QRectF(area), [look, lamp, room, &area](QPainter& p) {
            p.setClipRect(QRectF(QPointF(), QSizeF(area.size())));
            p.translate(lamp.topLeft());
            renderLook(p, look, QSizeF(lamp.size()), room);
        });
    }
}

// Paints a lamp of `size` with its top-left corner at the origin and its glow within `room`.
void StageBeatLamps::renderLook(QPainter& painter, Look look, const QSizeF& size, qreal room) {
    // The pen straddles the outline, so the disc is drawn in by half the border and its outer edge
    // meets `size`. A 62-pixel lamp gets a border of 3.1, a 20-pixel one the minimum of 1.5.
    const qreal border = std::max(kMinBorder, size.width() * kBorderShare);
    const QRectF disc =
        QRectF(QPointF(), size).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    if (look == off) {
        painter.setBrush(kit::rgba(kit::kLedOff));
        painter.setPen(QPen(kit::rgba(kit::kLampOffBorder), border));
        painter.drawEllipse(disc);
        return;
    }
    const QRgb colour = look == green ? kit::kLedGreen : kit::kLedAmber;
    QPainterPath circle;
    circle.addEllipse(QRectF(QPointF(), size));
    if (room > 0) {
        // With a room of 18 the spread is 2.7 and sigma 15.3 / 3.5 = 4.4, so three sigma end near
        // 15.8, inside the area. The tighter inner glow goes on top, and the disc then covers the
        // middle of both.
        const qreal outerSpread = room * kOuterGlowSpreadShare;
        SoftShadow::paint(painter, circle,
                          {.color = kit::withOpacity(colour, kOuterGlowOpacity),
                           .sigma = std::max(kMinSigma, (room - outerSpread) / kSigmasInRoom),
                           .spread = outerSpread});
        SoftShadow::paint(painter, circle,
                          {.color = kit::withOpacity(colour, kInnerGlowOpacity),
                           .sigma = std::max(kMinSigma, room * kInnerGlowSigmaShare),
                           .spread = room * kInnerGlowSpreadShare});
    }
    painter.setBrush(kit::rgba(colour));
    painter.setPen(QPen(kit::withOpacity(colour, kBorderOpacity), border));
    painter.drawEllipse(disc);
}

}  // namespace velmora
