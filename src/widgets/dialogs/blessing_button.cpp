/*
 * Paints the button's box by hand and leaves the caption to a child QLabel on top of it, since a
 * rich-text label can show the markup made for emoji. QAbstractButton turns presses into clicks.
 * enterEvent() and leaveEvent() keep the hover flag and ask for a repaint, and paintEvent() picks
 * its colours from that flag, the pressed state and the focus.
 */
#include "widgets/dialogs/blessing_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "desktop/display_fonts.h"
#include "widgets/dialogs/emoji_text.h"
#include "widgets/kit/palette.h"

namespace velmora {
namespace {

constexpr qreal kRadius = 8;
constexpr qreal kLabelPixelSize = 13;
constexpr qreal kLabelLetterSpacing = 1.5;
constexpr int kMinimumWidth = 96;
const QColor kSecondaryFill = QColor::fromRgba(kit::kKeyFaceBottom);
const QColor kSecondaryBorder = QColor::fromRgba(kit::kRaisedLight);
const QColor kMutedLabel = QColor::fromRgba(kit::kMutedText);
const QColor kOnColour = QColor::fromRgba(kit::kTextOnColour);

}  // namespace

BlessingButton::BlessingButton(bool primary, const QString& label, QWidget* parent)
    : QAbstractButton(parent), m_primary(primary), m_label(new QLabel(this)) {
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab only: a stray Space on stage must not answer the dialog by itself.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_label->setTextFormat(Qt::RichText);
    m_label->setText(withColourEmoji(label));
    m_label->setFont(DisplayFonts::display(kLabelPixelSize, QFont::Bold, kLabelLetterSpacing));
    m_label->setAlignment(Qt::AlignCenter);
    // Presses and releases over the caption go to the button beneath instead of stopping at the
    // label.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, primary ? kOnColour : kMutedLabel);
    m_label->setPalette(palette);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->addWidget(m_label);
}

QSize BlessingButton::sizeHint() const {
    // The 24 is the layout's two side margins of 12: a caption 90 wide asks for 114, one 50 wide
    // is raised to 96.
    return {std::max(kMinimumWidth, m_label->sizeHint().width() + 24), kHeight};
}

QSize BlessingButton::minimumSizeHint() const {
    return {kMinimumWidth, kHeight};
}

void BlessingButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side centres the one-pixel border on whole pixels, so it is neither
    // blurred nor cut off at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_primary) {
        QColor fill = theme::kAccentRed;
        // Pressed is tested first, as the pointer is normally over the button while it is held
        // down.
        if (isDown()) {
            fill = fill.darker(115);
        } else if (m_hovered) {
            fill = fill.lighter(112);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
    } else {
        painter.setPen(QPen(m_hovered ? kMutedLabel : kSecondaryBorder, 1));
        painter.setBrush(isDown() ? kSecondaryFill.lighter(130) : kSecondaryFill);
    }
    painter.drawRoundedRect(box, kRadius, kRadius);
    if (hasFocus()) {
        painter.setPen(QPen(kOnColour, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(3, 3, -3, -3), kRadius - 2, kRadius - 2);
    }
}

void BlessingButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BlessingButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace velmora
