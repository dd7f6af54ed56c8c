/*
 * Shows a map as editable text and turns the text back into sections, with KlickTempoMap doing
 * both conversions. showMap() fills the box; after that the text is on its own until apply()
 * parses it, and either an error line appears or mapRead() carries the result out. The widget
 * keeps no sections itself, so leaving without applying loses nothing but the typed text.
 */
#include "widgets/dialogs/map_text_box.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/display_fonts.h"
#include "models/klick_tempo_map.h"
#include "widgets/dialogs/dialog_button.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/styled_label.h"

namespace velmora {
namespace {

constexpr int kGap = 6;
constexpr int kTextSize = 11;
constexpr int kErrorSize = 11;
constexpr int kButtonHeight = 30;

QString textStyle() {
    return QStringLiteral(
               "QPlainTextEdit { background: %1; color: %2; border: 1px solid %3;"
               " border-radius: 4px; padding: 4px; selection-background-color: %4; }"
               "QPlainTextEdit:focus { border-color: %4; }")
        .arg(kit::styleColour(kit::kKeyWell), kit::styleColour(kit::kText),
             kit::styleColour(kit::kFrameBorder), kit::styleColour(kit::kAccentRed));
}

// The height is set after dialogButton() has set its own, so the smaller one wins.
QPushButton* smallButton(const QString& text, bool filled, const QString& name, QWidget* parent) {
    QPushButton* button = dialogButton(text, filled, parent);
    button->setObjectName(name);
    button->setFixedHeight(kButtonHeight);
    return button;
}

}  // namespace

MapTextBox::MapTextBox(QWidget* parent)
    : QWidget(parent),
      m_text(new QPlainTextEdit(this)),
      m_error(styledLabel(QString(), DisplayFonts::monospace(kErrorSize, QFont::Medium),
                          QColor::fromRgba(kit::kLampRed), this)) {
    setObjectName(QStringLiteral("mapTextBox"));
    m_text->setObjectName(QStringLiteral("mapText"));
    m_text->setFont(DisplayFonts::monospace(kTextSize, QFont::Normal));
    m_text->setStyleSheet(textStyle());
    // Unwrapped, a line on screen is a line of the text, so the line number in an error can be
    // counted off by eye.
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the next widget instead of typing a tab into the map.
    m_text->setTabChangesFocus(true);
    m_text->setFocusPolicy(Qt::ClickFocus);
    m_text->setPlaceholderText(QStringLiteral("intro: 2 120\nverso1: 4 120\nrefrao1: 4 3/4 140"));
    m_error->setObjectName(QStringLiteral("mapError"));
    m_error->setWordWrap(true);
    m_error->hide();

    QPushButton* copy =
        smallButton(QStringLiteral("Copiar"), false, QStringLiteral("copyMapButton"), this);
    QPushButton* back =
        smallButton(QStringLiteral("Voltar"), false, QStringLiteral("backButton"), this);
    QPushButton* apply =
        smallButton(QStringLiteral("Aplicar"), true, QStringLiteral("applyMapButton"), this);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(kGap);
    buttons->addWidget(copy, 1);
    buttons->addWidget(back, 1);
    buttons->addWidget(apply, 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGap);
    column->addWidget(m_text, 1);
    column->addWidget(m_error);
    column->addLayout(buttons);

    // Copies the box as it stands, with unapplied edits and whatever the selection is.
    connect(copy, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(m_text->toPlainText()); });
    // The message is only hidden here, so errorText() still returns it until showMap() or a
    // successful apply() clears it.
    connect(back, &QPushButton::clicked, this, [this] {
        m_error->hide();
        emit backChosen();
    });
    connect(apply, &QPushButton::clicked, this, &MapTextBox::apply);
}

void MapTextBox::showMap(const std::vector<SongSection>& sections) {
    // An error from an earlier visit refers to text that is about to be replaced.
    m_error->clear();
    m_error->hide();
    m_text->setPlainText(QString::fromStdString(KlickTempoMap::write(sections)));
    m_text->selectAll();
}

QString MapTextBox::errorText() const {
    return m_error->text();
}

// All or nothing: one error stops the whole map. The text stays in the box on failure, so the line
// can be corrected and applied again.
void MapTextBox::apply() {
    const KlickTempoMap::Reading reading = KlickTempoMap::read(m_text->toPlainText().toStdString());
    if (reading.error) {
        m_error->setText(QStringLiteral("Linha %1: %2")
                             .arg(reading.error->line)
                             .arg(QString::fromStdString(reading.error->reason)));
        m_error->show();
        return;
    }
    m_error->clear();
    m_error->hide();
    // The receiver gets a reference into the local `reading`, so it has to copy what it keeps, as
    // MapEditor::takeMap() does.
    emit mapRead(reading.sections);
}

}  // namespace velmora
