/*
 * Paints a rounded chip whose lamp shows one of three states, derived from the listening flag and
 * a single-shot timer. The running timer is itself the flash state: `flash` starts it, painting
 * checks it, and its timeout asks for the repaint that dims the lamp. The chip has a fixed size,
 * worked out again whenever the label changes.
 */
#include "widgets/kit/status_chip.h"

#include <QMouseEvent>
#include <QPainter>

#include "desktop/display_fonts.h"
#include "widgets/kit/palette.h"

namespace velmora {
namespace {
constexpr int kHeight = 24;
constexpr int kPad = 9;
constexpr int kLamp = 8;
constexpr float kDimAlpha = 0.35F;
}  // namespace

StatusChip::StatusChip(const QString& label, QWidget* parent)
    : QWidget(parent), m_font(DisplayFonts::monospace(11, QFont::Bold, 1)), m_label(label) {
    setCursor(Qt::PointingHandCursor);
    fitLabel();
    m_flash.setSingleShot(true);
    m_flash.setInterval(kFlashMs);
    connect(&m_flash, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void StatusChip::fitLabel() {
    const int textWidth = QFontMetrics(m_font).horizontalAdvance(m_label);
    // A label 30 wide gives 9 + 8 + 4 + 30 + 9 + 2 = 62; `kPad / 2` is integer division and yields
    // 4.
    setFixedSize(kPad + kLamp + kPad / 2 + textWidth + kPad + 2, kHeight);
}

void StatusChip::setLabel(const QString& label) {
    if (label == m_label) return;
    m_label = label;
    fitLabel();
    update();
}

void StatusChip::setListening(bool listening) {
    if (listening == m_listening) return;
    m_listening = listening;
    update();
}

void StatusChip::flash() {
    // A flood keeps it lit rather than restarting a paint for every message.
    if (!m_flash.isActive()) update();
    // Starting a running timer restarts it, so the lamp dims 90 ms after the last message: with
    // messages at 0 and 60 ms it stays bright until 150 ms.
    m_flash.start();
}

void StatusChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(kit::kFrameBorder), 1));
    painter.setBrush(QColor::fromRgba(kit::kUnlitSegments));
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A radius of half the height makes the ends full half-circles.
    painter.drawRoundedRect(frame, frame.height() / 2, frame.height() / 2);

    QColor lamp = QColor::fromRgba(kit::kLedGreen);
    // The listening flag is tested first, so a flash on a chip that is not listening leaves the
    // lamp grey. Full green remains only for a listening chip with the timer running.
    if (!m_listening)
        lamp = QColor::fromRgba(kit::kFrameBorder);
    else if (!m_flash.isActive())
        lamp.setAlphaF(kDimAlpha);
    painter.setPen(Qt::NoPen);
    painter.setBrush(lamp);
    const QRectF lampArea(kPad, (height() - kLamp) / 2.0, kLamp, kLamp);
    painter.drawEllipse(lampArea);

    painter.setPen(QColor::fromRgba(m_listening ? kit::kText : kit::kMutedText));
    painter.setFont(m_font);
    painter.drawText(QRectF(lampArea.right() + kPad / 2.0, 0, width(), height()),
                     Qt::AlignVCenter | Qt::AlignLeft, m_label);
}

void StatusChip::mousePressEvent(QMouseEvent* event) {
    // Accepting the press keeps it from going on to the parent widget. The signal is sent on the
    // press, without waiting for the release, and for any mouse button.
    event->accept();
    emit clicked();
}

}  // namespace velmora
