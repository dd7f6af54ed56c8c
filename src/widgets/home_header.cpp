/*
 * Builds a fixed-height row: a green lamp and the title on the left, a tappable developer chip and
 * a red lamp on the right. The lamps and the chip are small widgets private to this code, and the
 * row's layout places them. The header's callback moves into the chip, which runs it on a mouse
 * press.
 */
#include "widgets/home_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "build_settings.h"
#include "platform/display_fonts.h"

namespace velmora {
namespace {

const QColor kGreenLamp = QColor::fromRgba(0xFF22DD44);
const QColor kRedLamp = QColor::fromRgba(0xFFEE3333);
const QColor kAccent = QColor::fromRgba(0xFFC1203B);
const QColor kChipText = QColor::fromRgba(0xFF999088);
constexpr int kLampSize = 10;
constexpr int kHeaderHeight = 44;

class Lamp : public QWidget {
public:
    Lamp(QColor color, QWidget* parent) : QWidget(parent), m_color(color) {
        setFixedSize(kLampSize + 8, kLampSize + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor glow = m_color;
        glow.setAlphaF(0.35f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(rect());
        painter.setBrush(m_color);
        // The widget is 10 + 8 = 18 pixels square, so the solid core starts at 4 and leaves a
        // 4-pixel ring of the translucent glow on each side.
        painter.drawEllipse(QRectF(4, 4, kLampSize, kLampSize));
    }

private:
    QColor m_color;
};

class InfoChip : public QLabel {
public:
    InfoChip(std::function<void()> onTap, QWidget* parent)
        : QLabel(parent), m_onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("infoChip"));
        setText(QStringLiteral("ⓘ  by ") + QString::fromUtf8(build::kDeveloperName));
        setFont(DisplayFonts::monospace(11, QFont::Bold, 1));
        setCursor(Qt::PointingHandCursor);
        setContentsMargins(10, 4, 10, 4);
        setStyleSheet(QStringLiteral("QLabel { color: #999088; border: 1px solid #333336; "
                                     "border-radius: 11px; background: #151518; }"));
    }

protected:
    // Fires on press, not on release. Accepting the event stops it from travelling on to the
    // parent widget, and an empty callback is skipped because calling an empty std::function
    // throws.
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (m_onTap) m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

}  // namespace

HomeHeader::HomeHeader(std::function<void()> onInfo, QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeaderHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(10);
    row->addWidget(new Lamp(kGreenLamp, this));
    auto* title = new QLabel(QStringLiteral("VELMORA"), this);
    title->setFont(DisplayFonts::display(18, QFont::ExtraBold, 4));
    // palette() gives a copy to edit, so the colour takes effect only once setPalette() hands it
    // back.
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, kAccent);
    title->setPalette(palette);
    row->addWidget(title);
    // The stretch takes up the spare width, which pushes the chip and the second lamp to the right
    // edge.
    row->addStretch(1);
    m_infoChip = new InfoChip(std::move(onInfo), this);
    row->addWidget(m_infoChip);
    row->addWidget(new Lamp(kRedLamp, this));
}

}  // namespace velmora
