#include "widgets/metronome/tempo_display.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "desktop/display_fonts.h"
#include "widgets/kit/kit_style.h"

namespace velmora {
namespace {

constexpr qreal kDigitSize = 38;
// The embedded display family starts at weight 400; that is the lightest there is.
constexpr int kDigitWeight = 400;
constexpr qreal kDigitSpacing = 4;
constexpr QRgb kUnlitSegments = kit::kUnlitSegments;
constexpr qreal kGlowOpacity = 0.4;
constexpr qreal kGlowBlur = 8;
constexpr qreal kCaptionSize = 8;
constexpr int kCaptionWeight = 400;
constexpr qreal kCaptionSpacing = 4;
constexpr qreal kCaptionOpacity = 0.4;
constexpr qreal kSelectionOpacity = 0.35;
constexpr int kCaptionGap = 2;

QFont digitFont() {
    return DisplayFonts::display(kDigitSize, kDigitWeight, kDigitSpacing);
}

// The outline of `text` laid out as the field lays it out: centred on the area's middle, on
// the baseline of a line box centred vertically.
QPainterPath centredText(const QString& text, const QRectF& area) {
    const QFont font = digitFont();
    const QFontMetricsF metrics(font);
    const qreal left = area.left() + (area.width() - metrics.horizontalAdvance(text)) / 2;
    const qreal top = area.top() + (area.height() - metrics.height()) / 2;
    QPainterPath path;
    path.addText(QPointF(left, top + metrics.ascent()), font, text);
    return path;
}

}  // namespace

TempoDisplay::TempoDisplay(std::int64_t bpm, QWidget* parent) : QWidget(parent), m_bpm(bpm) {
    // Wider than the digits' area when it can be, so their glow is not cut off at the sides.
    setMinimumSize(kAreaWidth, kAreaHeight + kCaptionGap + kCaptionHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_field = makeField();
}

QLineEdit* TempoDisplay::makeField() {
    auto* field = new QLineEdit(QString::number(m_bpm), this);
    field->setGeometry(areaRect());
    field->setFrame(false);
    field->setAlignment(Qt::AlignCenter);
    field->setFont(digitFont());
    field->setTextMargins(0, 0, 0, 0);
    field->setFocusPolicy(Qt::ClickFocus);
    field->setContextMenuPolicy(Qt::NoContextMenu);
    field->setAutoFillBackground(false);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, kit::rgba(kit::kAccentRed));
    palette.setColor(QPalette::Highlight, kit::withOpacity(kit::kAccentRed, kSelectionOpacity));
    palette.setColor(QPalette::HighlightedText, kit::rgba(kit::kBrightText));
    field->setPalette(palette);
    field->installEventFilter(this);
    connect(field, &QLineEdit::textChanged, this, [this] {
        m_look.invalidate();
        update();
    });
    connect(field, &QLineEdit::textEdited, this, &TempoDisplay::edited);
    connect(field, &QLineEdit::returnPressed, this, &TempoDisplay::finishEditing);
    field->show();
    return field;
}

void TempoDisplay::setBpm(std::int64_t bpm) {
    if (bpm == m_bpm) return;
    m_bpm = bpm;
    QLineEdit* old = m_field;
    const bool hadFocus = old && old->hasFocus();
    m_field = makeField();
    if (hadFocus) {
        m_field->setFocus(Qt::OtherFocusReason);
        m_field->end(false);
    }
    if (old) {
        // This may run inside the old field's own edit signal: it goes once that has returned.
        old->disconnect(this);
        old->hide();
        old->deleteLater();
    }
    m_look.invalidate();
    update();
}

void TempoDisplay::finishEditing() {
    const QString held = QString::number(m_bpm);
    if (m_field->text() != held) m_field->setText(held);
    if (!m_field->hasFocus()) return;
    for (QWidget* holder = parentWidget(); holder; holder = holder->parentWidget()) {
        if ((holder->focusPolicy() & Qt::StrongFocus) == Qt::StrongFocus) {
            holder->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    m_field->clearFocus();
}

bool TempoDisplay::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_field) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::FocusIn:
            // The press that brought the focus places the cursor after this, so the selection waits
            // for its release. Tab already selects everything; a field recreated under the typing
            // hand keeps its cursor at the end.
            m_selectOnRelease = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
            break;
        case QEvent::FocusOut:
            m_selectOnRelease = false;
            break;
        case QEvent::MouseButtonRelease: {
            const bool clicked = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
            // A drag chose its own stretch; a plain click means "a new tempo".
            if (m_selectOnRelease && clicked && !m_field->hasSelectedText()) m_field->selectAll();
            m_selectOnRelease = false;
            break;
        }
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

QRect TempoDisplay::areaRect() const {
    return {(width() - kAreaWidth) / 2, 0, kAreaWidth, kAreaHeight};
}

QSize TempoDisplay::sizeHint() const {
    return {kAreaWidth + 2 * kGlowRoom, kAreaHeight + kCaptionGap + kCaptionHeight};
}

void TempoDisplay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_field) m_field->setGeometry(areaRect());
}

void TempoDisplay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_look.paint(painter, QRectF(rect()), [this](QPainter& p) { render(p); });
}

void TempoDisplay::render(QPainter& painter) const {
    const QRectF area(areaRect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(kit::rgba(kUnlitSegments));
    painter.drawPath(centredText(QStringLiteral("888"), area));
    // The field draws the red figures; the glow under them comes from here.
    if (m_field) {
        SoftShadow::paint(painter, centredText(m_field->text(), area),
                          GlowLayer{.color = kit::withOpacity(kit::kAccentRed, kGlowOpacity),
                                    .sigma = GaussianBlur::sigmaForRadius(kGlowBlur)});
    }
    painter.setFont(DisplayFonts::display(kCaptionSize, kCaptionWeight, kCaptionSpacing));
    painter.setPen(kit::withOpacity(kit::kAccentRed, kCaptionOpacity));
    // Letter spacing trails the last letter; half of it moves the word onto the centre line.
    painter.drawText(QRectF(area.left() + kCaptionSpacing / 2, kAreaHeight + kCaptionGap,
                            kAreaWidth, kCaptionHeight),
                     Qt::AlignCenter, QStringLiteral("BPM"));
}

}  // namespace velmora
