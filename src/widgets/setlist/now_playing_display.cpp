#include "widgets/setlist/now_playing_display.h"

#include <QFontMetrics>
#include <QPainter>
#include <array>

#include "desktop/display_fonts.h"
#include "widgets/kit/framed_box.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/status_lamp.h"
#include "widgets/setlist/song_summary.h"

namespace velmora {
namespace {
constexpr QRgb kAccentRed = kit::kAccentRed;
constexpr QRgb kLampRed = kit::kLampRed;
constexpr QRgb kLampAmber = kit::kLedAmber;
constexpr int kBlinkMs = 250;
constexpr qreal kDimmedOpacity = 0.3;
constexpr QRgb kFill = kit::kKeyWell;
constexpr QRgb kBorder = kit::kFrameBorder;
constexpr qreal kCornerRadius = 4.0;
constexpr int kPaddingX = 8;
constexpr int kItemGap = 14;
constexpr int kNameSize = 12;
constexpr int kDetailSize = 10;
constexpr int kMinNameWidth = 40;
// Name, tempo, key, metre, position: later items recede.
constexpr std::array<qreal, 5> kOpacities = {1.0, 0.8, 0.65, 0.5, 0.38};

QFont nameFont() {
    return DisplayFonts::display(kNameSize, QFont::Bold, 1.5);
}
QFont detailFont() {
    return DisplayFonts::display(kDetailSize, QFont::DemiBold, 1.0);
}
}  // namespace

NowPlayingDisplay::NowPlayingDisplay(const SetlistSong& song, QString keyName, int position,
                                     int count, QWidget* parent)
    : QWidget(parent), m_lamp(new StatusLamp(QColor::fromRgba(kLampRed), true, this)) {
    m_texts << QString::fromStdString(song.name).toUpper()
            << QStringLiteral("%1 BPM").arg(song.config.bpm) << keyName << metreText(song.config)
            << QStringLiteral("%1/%2").arg(position).arg(count);
    setFixedHeight(kHeight);
    setFocusPolicy(Qt::NoFocus);
    m_blink.setInterval(kBlinkMs);
    connect(&m_blink, &QTimer::timeout, this, [this] {
        m_dimmed = !m_dimmed;
        update();
    });
}

void NowPlayingDisplay::setArmed(bool armed) {
    m_lamp->setOnColor(QColor::fromRgba(armed ? kLampAmber : kLampRed));
    m_dimmed = false;
    if (armed)
        m_blink.start();
    else
        m_blink.stop();
    update();
}

QSize NowPlayingDisplay::sizeHint() const {
    return {400, kHeight};
}

QSize NowPlayingDisplay::minimumSizeHint() const {
    return {kMinNameWidth * 3, kHeight};
}

void NowPlayingDisplay::resizeEvent(QResizeEvent*) {
    m_lamp->move(kPaddingX - 4, (height() - m_lamp->height()) / 2);
}

void NowPlayingDisplay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_dimmed) painter.setOpacity(kDimmedOpacity);
    kit::paintFramedBox(painter, rect(), QColor::fromRgba(kFill), QColor::fromRgba(kBorder),
                        kCornerRadius);

    const auto colourAt = [](qsizetype index) {
        QColor colour = QColor::fromRgba(kAccentRed);
        colour.setAlphaF(static_cast<float>(kOpacities[static_cast<std::size_t>(index)]));
        return colour;
    };

    // The details keep their full width from the right; the name gets what is left.
    const QFont details = detailFont();
    const QFontMetrics detailMetrics(details);
    painter.setFont(details);
    int right = width() - kPaddingX;
    for (qsizetype i = m_texts.size() - 1; i >= 1; --i) {
        const int itemWidth = detailMetrics.horizontalAdvance(m_texts[i]);
        painter.setPen(colourAt(i));
        painter.drawText(QRect(right - itemWidth, 0, itemWidth, height()),
                         Qt::AlignRight | Qt::AlignVCenter, m_texts[i]);
        right -= itemWidth + kItemGap;
    }

    const int left = m_lamp->geometry().right() + kItemGap / 2;
    const QFont title = nameFont();
    painter.setFont(title);
    painter.setPen(colourAt(0));
    const int nameWidth = std::max(0, right - left);
    painter.drawText(QRect(left, 0, nameWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(title).elidedText(m_texts[0], Qt::ElideRight, nameWidth));
}

}  // namespace velmora
