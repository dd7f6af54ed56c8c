#include "widgets/dialogs/about_dialog.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "build_settings.h"
#include "desktop/display_fonts.h"
#include "widgets/dialogs/dialog_button.h"
#include "widgets/kit/elided_label.h"
#include "widgets/kit/framed_box.h"
#include "widgets/kit/palette.h"
#include "widgets/kit/styled_label.h"

namespace velmora {
namespace {

// fromRgba() keeps the alpha of the palette value; building a QColor straight from the number
// would make it opaque.
const QColor kAccent = QColor::fromRgba(kit::kAccentRed);
const QColor kMuted = QColor::fromRgba(kit::kMutedText);
const QColor kText = QColor::fromRgba(kit::kText);
const QColor kFill = QColor::fromRgba(kit::kModuleFill);
const QColor kBorder = QColor::fromRgba(kit::kFrameBorder);
constexpr int kLabelColumn = 130;
constexpr int kBadge = 56;
constexpr int kPadding = 24;

// The round badge with a music note.
class Badge : public QWidget {
  public:
    explicit Badge(QWidget* parent) : QWidget(parent) { setFixedSize(kBadge, kBadge); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = kAccent;
        // Only the copy used for the fill is made faint; the ring and the note keep the full
        // accent colour.
        tint.setAlphaF(0.15f);
        painter.setBrush(tint);
        painter.setPen(QPen(kAccent, 1.5));
        // The 1.5 pixel pen reaches 0.75 beyond the ellipse on each side, so pulling the shape in
        // by 1 keeps the ring inside the widget: 54 wide plus 1.5 makes 55.5 of 56.
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        painter.setPen(kAccent);
        painter.setFont(DisplayFonts::monospace(28, QFont::Bold));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("♪"));
    }
};

// A frame has no border of its own by default, so the line is simply a widget one pixel high
// filled with its Window colour. Without autoFillBackground the palette colour would not be
// painted.
QFrame* rule(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, kBorder);
    line->setPalette(palette);
    return line;
}

}  // namespace

// The year is the one of the date passed in, not of the system clock, so a given date always
// yields the same line.
QString AboutDialog::copyrightLine(QDate today) {
    return QStringLiteral("© %1 %2")
        .arg(today.year())
        .arg(QString::fromUtf8(build::kDeveloperName));
}

QString AboutDialog::licenceText() {
    return QStringLiteral(
        "Software livre sob a licença GPL-3.0-or-later.\n"
        "O código-fonte está disponível.");
}

// Only the width is fixed; the height follows from the layout. Each widget gets the card as its
// parent and is deleted with it.
AboutDialog::AboutDialog(QDate today, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AboutDialog"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(10);

    column->addWidget(new Badge(this), 0, Qt::AlignHCenter);
    column->addWidget(styledLabel(QStringLiteral("VELMORA"),
                                  DisplayFonts::display(22, QFont::ExtraBold, 3), kAccent, this),
                      0, Qt::AlignHCenter);
    auto* tagline =
        styledLabel(QStringLiteral("Ferramenta de palco com\nmetrônomo, pads e setlist"),
                    DisplayFonts::monospace(12, QFont::Normal), kMuted, this);
    tagline->setAlignment(Qt::AlignCenter);
    column->addWidget(tagline);
    column->addWidget(rule(this));

    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("VERSÃO"), QStringLiteral("1.0.2")},
        {QStringLiteral("DESENVOLVIDO POR"), QString::fromUtf8(build::kDeveloperName)},
        {QStringLiteral("WEBSITE"), QString::fromUtf8(build::kWebsiteHost)},
        {QStringLiteral("CONTATO"), QString::fromUtf8(build::kDeveloperEmail)},
    };
    // Each pair becomes a row of its own, added to the column in the order of the table.
    for (const auto& [name, value] : rows) {
        auto* row = new QHBoxLayout();
        auto* caption =
            styledLabel(name, DisplayFonts::monospace(10, QFont::Bold, 1), kMuted, this);
        // The same width for every caption makes the values start at one left edge, although each
        // row is a separate layout.
        caption->setFixedWidth(kLabelColumn);
        row->addWidget(caption);
        // Real addresses can be longer than the card: cut cleanly, whole in the tooltip.
        QLabel* text = styleLabel(new ElidedLabel(value, this),
                                  DisplayFonts::monospace(12, QFont::Normal), kText);
        text->setTextInteractionFlags(Qt::NoTextInteraction);
        // The stretch gives the value all the width the caption leaves.
        row->addWidget(text, 1);
        column->addLayout(row);
    }
    column->addWidget(rule(this));
    auto* copyright =
        styledLabel(copyrightLine(today), DisplayFonts::monospace(10, QFont::Normal), kMuted, this);
    copyright->setObjectName(QStringLiteral("copyright"));
    copyright->setAlignment(Qt::AlignCenter);
    // The developer's name comes from the build settings and may be of any length; a long one
    // wraps within the fixed width.
    copyright->setWordWrap(true);
    column->addWidget(copyright);
    auto* licence =
        styledLabel(licenceText(), DisplayFonts::monospace(10, QFont::Normal), kMuted, this);
    licence->setObjectName(QStringLiteral("licence"));
    licence->setAlignment(Qt::AlignCenter);
    // Plain text keeps the newline in licenceText() as a line break; read as rich text it would
    // collapse into a space.
    licence->setTextFormat(Qt::PlainText);
    // Each sentence fits a line of the card; were one ever wider, it wraps instead of widening it.
    licence->setWordWrap(true);
    licence->setTextInteractionFlags(Qt::NoTextInteraction);
    column->addWidget(licence);

    // The dialogs' filled button, a little taller and bolder as the card's only action.
    QPushButton* close = dialogButton(QStringLiteral("FECHAR"), true, this);
    close->setFixedHeight(40);
    close->setFont(DisplayFonts::monospace(13, QFont::ExtraBold, 3));
    // The card neither hides nor deletes itself here: whoever shows it must act on closeChosen.
    connect(close, &QPushButton::clicked, this, &AboutDialog::closeChosen);
    column->addWidget(close);
}

// Qt paints a parent before its children, so the frame and its fill lie beneath the labels and the
// button.
void AboutDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    kit::paintFramedBox(painter, rect(), kFill, kBorder, 10);
}

}  // namespace velmora
