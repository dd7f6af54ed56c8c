/*
 * Draws one song as a single strip of text beside a lamp. The constructor turns the song's name
 * and details into text once and nothing here changes them later, so another song needs another
 * display. setSection and setArmed change only the section text, the lamp's colour and the
 * blinking, then ask for a repaint. The blink timer flips m_dimmed, which paintEvent turns into a
 * lower opacity. Painting runs from the right edge to the left, so the details claim their room
 * first and the song's name last.
 */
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
// The time between two flips of m_dimmed, so a full blink, bright and dim, takes 500 ms.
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
// Where the song is matters next to which song it is.
constexpr qreal kSectionOpacity = 0.9;
const QString kSeparator = QStringLiteral(" \u00B7 ");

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
    m_name = QString::fromStdString(song.name).toUpper();
    // The order here is also the order of kOpacities from its second entry on; paintEvent pairs
    // the two by index, so an added detail needs an opacity too.
    m_details << QStringLiteral("%1 BPM").arg(song.config.bpm) << keyName << metreText(song.config)
              << QStringLiteral("%1/%2").arg(position).arg(count);
    setFixedHeight(kHeight);
    setFocusPolicy(Qt::NoFocus);
    m_blink.setInterval(kBlinkMs);
    connect(&m_blink, &QTimer::timeout, this, [this] {
        m_dimmed = !m_dimmed;
        update();
    });
}

QStringList NowPlayingDisplay::texts() const {
    QStringList texts{m_name};
    if (m_section)
        texts << (m_section->name.isEmpty() ? m_section->bars
                                            : m_section->name + kSeparator + m_section->bars);
    return texts + m_details;
}

void NowPlayingDisplay::setSection(std::optional<SectionPosition> section) {
    std::optional<ShownSection> shown;
    if (section)
        shown = ShownSection{section->name.toUpper(),
                             QStringLiteral("%1/%2").arg(section->bar).arg(section->bars)};
    // Compares the texts as shown, so position updates that stay within the same bar cost no
    // repaint.
    if (shown == m_section) return;
    m_section = std::move(shown);
    update();
}

void NowPlayingDisplay::setArmed(bool armed) {
    m_lamp->setOnColor(QColor::fromRgba(armed ? kLampAmber : kLampRed));
    // Starts from full brightness. Without this, disarming during the dim half of a blink would
    // leave the strip faint, as no further timeout would flip it back.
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
    // Applies to everything this painter draws, box and texts alike. The lamp is a child widget
    // with its own painting, so it keeps its brightness.
    if (m_dimmed) painter.setOpacity(kDimmedOpacity);
    kit::paintFramedBox(painter, rect(), QColor::fromRgba(kFill), QColor::fromRgba(kBorder),
                        kCornerRadius);

    const auto colour = [](qreal opacity) {
        QColor shade = QColor::fromRgba(kAccentRed);
        shade.setAlphaF(static_cast<float>(opacity));
        return shade;
    };
    // The details keep their full width from the right; the section's name gives way down to
    // what keeps kMinNameWidth for the song's name; the song's name gets what is left.
    const QFont detailsFont = detailFont();
    const QFontMetrics detailMetrics(detailsFont);
    painter.setFont(detailsFont);
    // Draws one item ending at right, then moves right past the item and its gap, ready for the
    // next one to the left. It relies on the details font already being set on the painter.
    const auto drawDetail = [&](int& right, const QString& text, qreal opacity) {
        const int itemWidth = detailMetrics.horizontalAdvance(text);
        painter.setPen(colour(opacity));
        painter.drawText(QRect(right - itemWidth, 0, itemWidth, height()),
                         Qt::AlignRight | Qt::AlignVCenter, text);
        right -= itemWidth + kItemGap;
    };
    int right = width() - kPaddingX;
    // Index 0 of kOpacities belongs to the song's name, hence the + 1: the position, last in the
    // list, is drawn first at 0.38, and the tempo last at 0.8.
    for (qsizetype i = m_details.size() - 1; i >= 0; --i)
        drawDetail(right, m_details[i], kOpacities[static_cast<std::size_t>(i) + 1]);
    const int left = m_lamp->geometry().right() + kItemGap / 2;
    if (m_section) {
        QString text = m_section->bars;
        if (!m_section->name.isEmpty()) {
            // With right at 300, left at 30 and 50 pixels for the separator and bars, the
            // section's name may take 300 - 30 - 40 - 14 - 50 = 166 pixels.
            const int room = right - left - kMinNameWidth - kItemGap -
                             detailMetrics.horizontalAdvance(kSeparator + m_section->bars);
            const QString name =
                detailMetrics.elidedText(m_section->name, Qt::ElideRight, std::max(0, room));
            // When no part of the name fits, the bar count stands alone, without a separator in
            // front.
            if (!name.isEmpty()) text = name + kSeparator + m_section->bars;
        }
        drawDetail(right, text, kSectionOpacity);
    }

    const QFont title = nameFont();
    painter.setFont(title);
    painter.setPen(colour(kOpacities[0]));
    // In a very narrow strip the details can pass the lamp and make this difference negative, so
    // it stops at zero.
    const int nameWidth = std::max(0, right - left);
    painter.drawText(QRect(left, 0, nameWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(title).elidedText(m_name, Qt::ElideRight, nameWidth));
}

}  // namespace velmora
