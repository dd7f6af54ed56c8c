/*
 * Lays out the home screen's top strip: a lamp at each end, the title on the left and a row of
 * chips on the right. The lamps and the information chip are small widgets that paint themselves
 * at a fixed size, so the layout never stretches them. Only the information chip has its click
 * wired here, to the callback given at construction. The status chips just get a caption and an
 * object name, and their pointers are kept as members.
 */
#include "screens/home_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "build_settings.h"
#include "desktop/display_fonts.h"
#include "widgets/kit/palette.h"
#include "widgets/kit/status_chip.h"
#include "widgets/kit/styled_label.h"

namespace velmora {
namespace {

const QColor kGreenLamp = QColor::fromRgba(kit::kLedGreen);
const QColor kRedLamp = QColor::fromRgba(kit::kLampRed);
const QColor kAccent = QColor::fromRgba(kit::kAccentRed);
const QColor kChipText = QColor::fromRgba(kit::kMutedText);
constexpr int kLampSize = 10;
constexpr int kHeaderHeight = 44;

// A round light drawn in two layers, a translucent halo under a solid disc, both from one colour.
class Lamp : public QWidget {
  public:
    Lamp(QColor color, QWidget* parent) : QWidget(parent), m_color(color) {
        // The extra 8 pixels are the halo: 4 on each side of the 10-pixel disc, 18 in all. The
        // disc's offset of 4 in the painting depends on this sum.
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
        painter.drawEllipse(QRectF(4, 4, kLampSize, kLampSize));
    }

  private:
    QColor m_color;
};

// An outlined information sign followed by "by <developer>"; a click opens About.
class InfoChip : public QWidget {
  public:
    InfoChip(std::function<void()> onTap, QWidget* parent)
        : QWidget(parent),
          m_onTap(std::move(onTap)),
          m_text(QStringLiteral("by ") + QString::fromUtf8(build::kDeveloperName)),
          m_font(DisplayFonts::monospace(11, QFont::Bold, 1)) {
        setObjectName(QStringLiteral("infoChip"));
        setCursor(Qt::PointingHandCursor);
        // Measured with the font used for painting, so the fixed width fits the text. The three
        // pads stand left of the icon, between icon and text, and after the text: 100 pixels of
        // text give 14 + 100 + 24 = 138.
        const int textWidth = QFontMetrics(m_font).horizontalAdvance(m_text);
        setFixedSize(kIcon + textWidth + 3 * kPad, kChipHeight);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgba(kit::kFrameBorder), 1));
        painter.setBrush(QColor::fromRgba(kit::kUnlitSegments));
        // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the whole outline
        // inside the widget and on whole pixels.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // A radius of half the height makes the ends full half circles.
        painter.drawRoundedRect(frame, frame.height() / 2, frame.height() / 2);
        const QRectF icon(kPad, (height() - kIcon) / 2.0, kIcon, kIcon);
        painter.setPen(QPen(kChipText, 1.4));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(icon.adjusted(0.7, 0.7, -0.7, -0.7));
        // The stem and dot of the "i" are fractions of the icon's size. With the icon from 5 to 19
        // in a 24-pixel chip, the stem runs from 11.3 to 15.5 and the dot sits near 8.9.
        painter.drawLine(QPointF(icon.center().x(), icon.top() + kIcon * 0.45),
                         QPointF(icon.center().x(), icon.bottom() - kIcon * 0.25));
        painter.drawPoint(QPointF(icon.center().x(), icon.top() + kIcon * 0.28));
        painter.setFont(m_font);
        // The rectangle runs past the right edge, which does not matter: the text is left-aligned
        // and the widget's width was measured for it.
        painter.drawText(QRectF(icon.right() + kPad, 0, width(), height()),
                         Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }

    void mousePressEvent(QMouseEvent* event) override {
        // Accepting the press keeps it from travelling on to the parent widget.
        event->accept();
        if (m_onTap) m_onTap();
    }

  private:
    static constexpr int kIcon = 14;
    static constexpr int kPad = 8;
    static constexpr int kChipHeight = 24;
    std::function<void()> m_onTap;
    QString m_text;
    QFont m_font;
};

}  // namespace

HomeHeader::HomeHeader(std::function<void()> onInfo, QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeaderHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(10);
    row->addWidget(new Lamp(kGreenLamp, this));
    auto* title = styledLabel(QStringLiteral("VELMORA"),
                              DisplayFonts::display(18, QFont::ExtraBold, 4), kAccent, this);
    row->addWidget(title);
    // Takes up the free width, which pushes the chips and the second lamp to the right edge.
    row->addStretch(1);
    m_linkChip = new StatusChip(QStringLiteral("LINK"), this);
    m_linkChip->setObjectName(QStringLiteral("linkChip"));
    // A hidden widget takes no room in the layout, so no gap is left before the next chip until
    // this one is shown.
    m_linkChip->hide();
    row->addWidget(m_linkChip);
    m_stageChip = new StatusChip(QStringLiteral("PALCO"), this);
    m_stageChip->setObjectName(QStringLiteral("stageChip"));
    row->addWidget(m_stageChip);
    m_settingsChip = new StatusChip(QStringLiteral("AJUSTES"), this);
    m_settingsChip->setObjectName(QStringLiteral("settingsChip"));
    row->addWidget(m_settingsChip);
    m_remoteChip = new StatusChip(QStringLiteral("REMOTO"), this);
    m_remoteChip->setObjectName(QStringLiteral("remoteChip"));
    row->addWidget(m_remoteChip);
    m_midiChip = new StatusChip(QStringLiteral("MIDI"), this);
    m_midiChip->setObjectName(QStringLiteral("midiChip"));
    row->addWidget(m_midiChip);
    m_infoChip = new InfoChip(std::move(onInfo), this);
    row->addWidget(m_infoChip);
    row->addWidget(new Lamp(kRedLamp, this));
}

}  // namespace velmora
