/*
 * Draws a four-pixel bar, centred vertically in the widget, in one of two modes chosen by whether
 * m_fraction holds a value. setFraction stores the amount and calls updateAnimation, which is also
 * run on show and hide and is the one place that starts or stops m_sweepTimer. While it runs, each
 * tick advances m_sweepPhase and asks for a repaint, and paintEvent turns the phase into the
 * segment's position.
 */
#include "widgets/kit/linear_progress_bar.h"
#include "widgets/kit/palette.h"

#include <QPainter>
#include <algorithm>

namespace velmora {
namespace {
constexpr int kHeight = 4;
constexpr int kFrameMs = 16;
constexpr double kSweepSeconds = 1.4;
// The share of a pass covered per tick: 16 ms of 1.4 s is about 0.0114, so a pass takes about 88
// ticks.
constexpr double kPhasePerFrame = kFrameMs / 1000.0 / kSweepSeconds;
constexpr double kSegmentShare = 0.35;  // of the track width
constexpr int kTrackAlpha = 60;
}  // namespace

LinearProgressBar::LinearProgressBar(QColor color, QWidget* parent)
    : QWidget(parent), m_color(std::move(color)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_sweepTimer.setInterval(kFrameMs);
    connect(&m_sweepTimer, &QTimer::timeout, this, [this] {
        m_sweepPhase += kPhasePerFrame;
        // Subtracting 1 instead of resetting to 0 keeps the overshoot, so the speed stays even
        // from pass to pass.
        if (m_sweepPhase >= 1.0) m_sweepPhase -= 1.0;
        update();
    });
}

void LinearProgressBar::setFraction(std::optional<double> fraction) {
    if (fraction) fraction = std::clamp(*fraction, 0.0, 1.0);
    if (fraction == m_fraction) return;
    m_fraction = fraction;
    updateAnimation();
    update();
}

QSize LinearProgressBar::sizeHint() const {
    return {240, kHeight};
}

QSize LinearProgressBar::minimumSizeHint() const {
    return {kHeight * 4, kHeight};
}

void LinearProgressBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateAnimation();
}

void LinearProgressBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateAnimation();
}

void LinearProgressBar::updateAnimation() {
    // The sweep costs a repaint per frame, so it runs only while someone can see it.
    if (isIndefinite() && isVisible()) {
        // Starting a running timer would restart its interval and delay the next tick. The phase
        // is not reset, so a bar shown again resumes where it stopped.
        if (!m_sweepTimer.isActive()) m_sweepTimer.start();
    } else {
        m_sweepTimer.stop();
    }
}

void LinearProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track = QRectF(rect()).adjusted(0, (height() - kHeight) / 2.0, 0, 0);
    const QRectF bar(track.topLeft(), QSizeF(track.width(), kHeight));
    const qreal radius = kHeight / 2.0;

    QColor trackColor = m_color;
    trackColor.setAlpha(kTrackAlpha);
    painter.setBrush(trackColor);
    painter.drawRoundedRect(bar, radius, radius);

    painter.setBrush(m_color);
    if (m_fraction) {
        painter.drawRoundedRect(QRectF(bar.topLeft(), QSizeF(bar.width() * *m_fraction, kHeight)),
                                radius, radius);
        return;
    }
    // The segment enters from the left edge and leaves past the right one.
    const qreal segment = bar.width() * kSegmentShare;
    // For a 240-pixel track the segment is 84 wide: phase 0 puts its left edge at -84, just out of
    // sight, 0.5 at 78, and phase 1 would put it at 240, just past the right end.
    const qreal left = bar.left() - segment + (bar.width() + segment) * m_sweepPhase;
    painter.setClipRect(bar);
    painter.drawRoundedRect(QRectF(left, bar.top(), segment, kHeight), radius, radius);
}

}  // namespace velmora
