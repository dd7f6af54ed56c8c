/*
 * Builds a dialog body from nested layouts: a row holding the main column, and in that column the
 * name field, optional detail lines, a stretch and the button row. Subclasses extend it through
 * two hooks, one inserting above the buttons and one adding a panel beside the column. The save
 * button and Enter both go through confirm(), which filters blank names before the subclass sees
 * them.
 */
#include "widgets/dialogs/name_entry_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/display_fonts.h"
#include "widgets/dialogs/dialog_button.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/styled_label.h"

namespace velmora {
namespace {
constexpr QRgb kAccentRed = kit::kAccentRed;
constexpr QRgb kMuted = kit::kMutedText;
constexpr QRgb kBorder = kit::kFrameBorder;
constexpr QRgb kPlaceholder = kit::kPlaceholderText;
constexpr int kDetailSpacing = 4;
constexpr int kButtonGap = 10;
constexpr int kSideToggleWidth = 72;

// The fourth colour fills two places, the selection background and the border of the focused
// field.
QString fieldStyle() {
    return QStringLiteral(
               "QLineEdit { background: %1; color: %2; border: 1px solid %3;"
               " border-radius: 4px; padding: 7px 8px; selection-background-color: %4; }"
               "QLineEdit:focus { border-color: %4; }")
        .arg(kit::styleColour(kit::kKeyWell), kit::styleColour(kit::kText),
             kit::styleColour(kBorder), kit::styleColour(kAccentRed));
}
}  // namespace

NameEntryBox::NameEntryBox(const QString& title, const QString& name, const QStringList& details,
                           QWidget* parent)
    : DialogFrame(title, kWidth, parent),
      m_main(new QVBoxLayout),
      m_body(new QHBoxLayout),
      m_buttons(new QHBoxLayout) {
    m_main->setSpacing(kSpacing);
    m_body->setSpacing(kPadding);
    m_body->addLayout(m_main);
    column()->addLayout(m_body);
    m_field = new QLineEdit(name, this);
    m_field->setObjectName(QStringLiteral("nameField"));
    m_field->setPlaceholderText(QStringLiteral("Nome da musica"));
    m_field->setFont(DisplayFonts::monospace(13, QFont::Normal));
    m_field->setStyleSheet(fieldStyle());
    // The hint takes its colour from the palette, as the style sheet sets just the colour of the
    // typed text.
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::PlaceholderText, QColor::fromRgba(kPlaceholder));
    m_field->setPalette(fieldPalette);
    m_main->addWidget(m_field);
    // The name is what the dialog is opened for: the focus given to the box goes there.
    setFocusProxy(m_field);

    if (!details.isEmpty()) {
        auto* lines = new QVBoxLayout;
        lines->setSpacing(kDetailSpacing);
        for (const QString& detail : details) {
            QLabel* line = styledLabel(detail, DisplayFonts::monospace(12, QFont::Medium),
                                       QColor::fromRgba(kMuted), this);
            line->setObjectName(QStringLiteral("detailLine"));
            lines->addWidget(line);
        }
        m_main->addLayout(lines);
    }

    m_buttons->setSpacing(kButtonGap);
    QPushButton* cancel = dialogButton(QStringLiteral("Cancelar"), false, this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QPushButton* save = dialogButton(QStringLiteral("Salvar"), true, this);
    save->setObjectName(QStringLiteral("saveButton"));
    m_buttons->addWidget(cancel, 1);
    m_buttons->addWidget(save, 1);
    // Beside a taller panel the fields stay together at the top and the buttons at the bottom.
    m_main->addStretch(1);
    m_main->addLayout(m_buttons);

    // A lambda calls the virtual, so the subclass's cancelled() runs at click time.
    connect(cancel, &QPushButton::clicked, this, [this] { cancelled(); });
    connect(save, &QPushButton::clicked, this, &NameEntryBox::confirm);
    connect(m_field, &QLineEdit::returnPressed, this, &NameEntryBox::confirm);
}

// With a field, detail lines, stretch and buttons the count is 4, so content goes in at index 2. A
// second call lands below the first content, still above the stretch.
void NameEntryBox::addAboveButtons(QWidget* content) {
    // The stretch and the buttons are the column's last items.
    m_main->insertWidget(m_main->count() - 2, content);
}

QPushButton* NameEntryBox::addSideToggle(const QString& label, QWidget* side) {
    QPushButton* toggle = dialogButton(label, false, this);
    toggle->setCheckable(true);
    toggle->setFixedWidth(kSideToggleWidth);
    // Open, it is lit like a switch that is on.
    toggle->setStyleSheet(toggle->styleSheet() +
                          QStringLiteral("QPushButton:checked { color: %1; border-color: %1; }")
                              .arg(kit::styleColour(kAccentRed)));
    // Index 0 puts it before the cancel button. Its width is fixed, so the other two share what
    // remains equally.
    m_buttons->insertWidget(0, toggle);
    side->setParent(this);
    // A hidden widget takes no room in the layout, so the box keeps its plain size until the
    // toggle is pressed.
    side->hide();
    m_body->addWidget(side, 0, Qt::AlignTop);
    connect(toggle, &QPushButton::toggled, this, [this, side](bool open) {
        // The panel's own width is read at each toggle: a 200 wide panel makes the box 560 plus
        // kPadding.
        setFixedWidth(open ? kWidth + kPadding + side->width() : kWidth);
        side->setVisible(open);
    });
    return toggle;
}

void NameEntryBox::confirm() {
    const QString name = m_field->text().trimmed();
    // Typing "  Ana  " hands on "Ana"; three spaces trim to nothing and the call ends without
    // effect.
    if (!name.isEmpty()) nameConfirmed(name);
}

}  // namespace velmora
