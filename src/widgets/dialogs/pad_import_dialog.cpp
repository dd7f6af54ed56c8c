/*
 * Lays out the pad import form and turns its clicks into signals, leaving the import itself to the
 * receiver. The owner pushes state in through showMatch(), setRunning(), showPitch() and
 * setImportedTimbres(), and updateButtons() derives which controls are enabled from the running
 * flag, the pack flag, the name and any open rename. showMatch() must come before showPitch() for
 * a pack, because the pitch is added to the line text that showMatch() stored. Renaming is a small
 * two-state toggle, with m_renaming holding the old name while the field is open.
 */
#include "widgets/dialogs/pad_import_dialog.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "desktop/display_fonts.h"
#include "widgets/dialogs/dialog_button.h"
#include "widgets/dialogs/dialog_fields.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/linear_progress_bar.h"
#include "widgets/kit/styled_label.h"

namespace velmora {
namespace {

constexpr int kColumns = 3;
constexpr int kCellGap = 10;
constexpr int kRowGap = 4;
constexpr int kButtonGap = 10;
// What is left of the box after both side paddings and the two gaps, split in three. A padding of
// 20 would give (560 - 40 - 20) / 3 = 166, the remainder dropped.
constexpr int kCellWidth =
    (PadImportDialog::kWidth - 2 * DialogFrame::kPadding - (kColumns - 1) * kCellGap) / kColumns;
constexpr int kSourceButtonWidth = 124;
constexpr int kTimbreButtonWidth = 100;
// Indexed by pitch class, so 0 is C and 11 is B; the order must match Match::files.
const char* const kKeyNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

QString fieldStyle() {
    return QStringLiteral(
               "QLineEdit { background: %1; color: %2; border: 1px solid %3;"
               " border-radius: 4px; padding: 6px 8px; selection-background-color: %4; }"
               "QLineEdit:focus { border-color: %4; }")
        .arg(kit::styleColour(kit::kKeyWell), kit::styleColour(kit::kText),
             kit::styleColour(kit::kFrameBorder), kit::styleColour(kit::kAccentRed));
}

QFont cellFont() {
    return DisplayFonts::monospace(11, QFont::Medium);
}

void setColour(QLabel* label, QRgb colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(colour));
    label->setPalette(palette);
}

// Rounds to the nearest whole cent, halves away from zero: 4.5 gives "+5 cents", -4.5 gives "-5
// cents" and 0.3 gives "0 cents". A negative number brings its own sign, so just the plus is added
// by hand.
QString centsText(double cents) {
    const long rounded = std::lround(cents);
    return QStringLiteral("%1%2 cents").arg(rounded > 0 ? "+" : "").arg(rounded);
}

// `key`, then `file` shortened in its middle as far as the cell needs, then `mark`. Measured
// whole: the widths of the pieces do not add up to the width of the line.
QString cellText(const QString& key, const QString& file, const QString& mark) {
    const QFontMetrics metrics(cellFont());
    // The first guess for the file's share of the cell; the loop below corrects it when the joined
    // line still measures too wide.
    int room = kCellWidth - metrics.horizontalAdvance(key + mark);
    QString line = key + file + mark;
    // A pixel to spare: the painted line may round up where the advance rounds down.
    while (QFontMetricsF(cellFont()).horizontalAdvance(line) > kCellWidth - 1 && room > 0) {
        // Each pass elides the original file name afresh, one pixel tighter, so ellipses never
        // pile up. The loop ends at zero room even if key and mark alone overflow the cell.
        line = key + metrics.elidedText(file, Qt::ElideMiddle, room) + mark;
        --room;
    }
    return line;
}

// "pack/C.wav" gives "C.wav". Without a slash lastIndexOf returns -1, so the cut starts at 0 and
// the whole entry comes back.
QString baseName(const QString& entry) {
    return entry.mid(entry.lastIndexOf(QLatin1Char('/')) + 1);
}

QStringList baseNames(const QStringList& entries) {
    QStringList names;
    for (const QString& entry : entries) names.append(baseName(entry));
    return names;
}

}  // namespace

PadImportDialog::PadImportDialog(QWidget* parent)
    : DialogFrame(QStringLiteral("IMPORTAR PADS"), kWidth, parent) {
    auto* sourceRow = new QHBoxLayout;
    sourceRow->setSpacing(kButtonGap);
    m_folder = dialogButton(QStringLiteral("Pasta"), false, this);
    m_folder->setObjectName(QStringLiteral("folderButton"));
    m_zip = dialogButton(QStringLiteral("Arquivo zip"), false, this);
    m_zip->setObjectName(QStringLiteral("zipButton"));
    for (QPushButton* button : {m_folder, m_zip}) {
        button->setFixedWidth(kSourceButtonWidth);
        sourceRow->addWidget(button);
    }
    m_source = styledLabel(QStringLiteral("Escolha a pasta ou o zip do pacote."), cellFont(),
                           QColor::fromRgba(kit::kMutedText), this);
    m_source->setObjectName(QStringLiteral("sourceLine"));
    // Lets the layout squeeze this line, so a long source name does not force the row wider.
    m_source->setMinimumWidth(0);
    sourceRow->addWidget(m_source, 1);
    column()->addLayout(sourceRow);

    auto* nameBlock = new QVBoxLayout;
    nameBlock->setSpacing(kRowGap);
    nameBlock->addWidget(dialogCaption(QStringLiteral("NOME DO TIMBRE"), this));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("timbreNameField"));
    m_name->setFont(DisplayFonts::monospace(12, QFont::Normal));
    m_name->setStyleSheet(fieldStyle());
    nameBlock->addWidget(m_name);
    column()->addLayout(nameBlock);
    setFocusProxy(m_name);

    auto* keys = new QGridLayout;
    keys->setHorizontalSpacing(kCellGap);
    keys->setVerticalSpacing(kRowGap);
    // 12 keys in 3 columns make 4 rows, so key 5 (F) goes to row 1 of column 1.
    const int rows = kKeys / kColumns;
    for (int key = 0; key < kKeys; ++key) {
        QLabel* cell = styledLabel(QString(), cellFont(), QColor::fromRgba(kit::kMutedText), this);
        cell->setObjectName(QStringLiteral("keyCell%1").arg(key));
        cell->setFixedWidth(kCellWidth);
        // Down the columns, as a musician counts the keys.
        keys->addWidget(cell, key % rows, key / rows);
        m_keys[static_cast<std::size_t>(key)] = cell;
    }
    column()->addLayout(keys);

    m_minor = styledLabel(QString(), cellFont(), QColor::fromRgba(kit::kMutedText), this);
    m_minor->setObjectName(QStringLiteral("minorLine"));
    m_minor->setWordWrap(true);
    m_minor->hide();
    column()->addWidget(m_minor);

    m_message = styledLabel(QString(), DisplayFonts::monospace(12, QFont::Medium),
                            QColor::fromRgba(kit::kText), this);
    m_message->setObjectName(QStringLiteral("messageLine"));
    m_message->setWordWrap(true);
    m_message->hide();
    column()->addWidget(m_message);

    m_progress = new LinearProgressBar(QColor::fromRgba(kit::kAccentRed), this);
    m_progress->setObjectName(QStringLiteral("importProgress"));
    m_progress->setFraction(0.0);
    m_progress->hide();
    column()->addWidget(m_progress);

    // A container of its own, so that the caption, list, field and buttons appear and vanish
    // together.
    m_importedRow = new QWidget(this);
    auto* importedLayout = new QHBoxLayout(m_importedRow);
    importedLayout->setContentsMargins(0, 0, 0, 0);
    importedLayout->setSpacing(kButtonGap);
    importedLayout->addWidget(dialogCaption(QStringLiteral("IMPORTADOS"), m_importedRow));
    m_imported = dialogList(m_importedRow);
    m_imported->setObjectName(QStringLiteral("importedList"));
    importedLayout->addWidget(m_imported, 1);
    // Shares the row with the list at the same stretch; one of the two is hidden at any time, so
    // the field appears where the list was.
    m_renameField = new QLineEdit(m_importedRow);
    m_renameField->setObjectName(QStringLiteral("renameField"));
    m_renameField->setFont(DisplayFonts::monospace(12, QFont::Normal));
    m_renameField->setStyleSheet(fieldStyle());
    m_renameField->hide();
    importedLayout->addWidget(m_renameField, 1);
    m_rename = dialogButton(QStringLiteral("Renomear"), false, m_importedRow);
    m_rename->setObjectName(QStringLiteral("renameButton"));
    m_remove = dialogButton(QStringLiteral("Remover"), false, m_importedRow);
    m_remove->setObjectName(QStringLiteral("removeButton"));
    for (QPushButton* button : {m_rename, m_remove}) {
        button->setFixedWidth(kTimbreButtonWidth);
        importedLayout->addWidget(button);
    }
    m_importedRow->hide();
    column()->addWidget(m_importedRow);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(kButtonGap);
    m_cancel = dialogButton(QStringLiteral("Cancelar"), false, this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_import = dialogButton(QStringLiteral("Importar"), true, this);
    m_import->setObjectName(QStringLiteral("importButton"));
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_import, 1);
    column()->addLayout(buttons);

    // Fills the table for the state without a pack. It touches the cells, the message and, through
    // updateButtons(), the buttons, so it has to follow their creation.
    showMatch(Match{}, QString());
    // showMatch() has just replaced the prompt with the file name of an empty source, so it is set
    // again.
    m_source->setText(QStringLiteral("Escolha a pasta ou o zip do pacote."));

    connect(m_folder, &QPushButton::clicked, this, &PadImportDialog::folderRequested);
    connect(m_zip, &QPushButton::clicked, this, &PadImportDialog::zipRequested);
    connect(m_import, &QPushButton::clicked, this, &PadImportDialog::chooseImport);
    connect(m_name, &QLineEdit::returnPressed, this, &PadImportDialog::chooseImport);
    connect(m_name, &QLineEdit::textChanged, this, &PadImportDialog::updateButtons);
    // One button with two meanings: the running flag at the moment of the click decides whether
    // the import is stopped or the dialog is closed.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_running) {
            emit cancelChosen();
        } else {
            emit closeChosen();
        }
    });
    connect(m_remove, &QPushButton::clicked, this, [this] {
        // An empty list has current index -1 and therefore nothing to remove. While a rename is
        // open the list is hidden, so removal waits until it ends.
        if (!m_running && m_renaming.isEmpty() && m_imported->currentIndex() >= 0)
            emit removeChosen(m_imported->currentText());
    });
    connect(m_rename, &QPushButton::clicked, this, &PadImportDialog::toggleRename);
    connect(m_renameField, &QLineEdit::returnPressed, this, &PadImportDialog::toggleRename);
}

// Replaces everything shown about the pack. An empty source means no pack: the cells turn muted
// instead of red and importing stays disabled.
void PadImportDialog::showMatch(const Match& match, const QString& defaultName) {
    m_hasPack = !match.source.isEmpty();
    const QFontMetrics metrics(cellFont());
    // Before the first layout the label's width may not be meaningful yet, so at least one cell's
    // width is assumed. The full path stays in the tooltip.
    m_source->setText(metrics.elidedText(QFileInfo(match.source).fileName(), Qt::ElideMiddle,
                                         std::max(m_source->width() - 2, kCellWidth)));
    m_source->setToolTip(match.source);
    for (int key = 0; key < kKeys; ++key) {
        const auto& file = match.files[static_cast<std::size_t>(key)];
        QLabel* cell = m_keys[static_cast<std::size_t>(key)];
        // The name is padded on the right to two characters and followed by two spaces, so the
        // prefix is 4 characters long for "C" and "C#" alike. showPitch() cuts the line at that
        // position.
        const QString prefix = QStringLiteral("%1  ").arg(kKeyNames[key], -2);
        // A zip's folders repeat on every line; the whole entry is in the tooltip.
        const QString shown = file ? baseName(*file) : QStringLiteral("faltando");
        // Kept unshortened, so showPitch() can fit the line again once the cents need room too.
        m_keyFiles[static_cast<std::size_t>(key)] = prefix + shown;
        cell->setText(cellText(prefix, shown, QString()));
        cell->setToolTip(file ? *file : QString());
        setColour(cell, !m_hasPack ? kit::kMutedText : file ? kit::kText : kit::kAccentRed);
    }
    m_minor->setText(QStringLiteral("Menores (à parte, não importados): %1")
                         .arg(baseNames(match.minorFiles).join(QStringLiteral(", "))));
    m_minor->setVisible(!match.minorFiles.isEmpty());
    m_name->setText(defaultName);
    showMessage(QString(), false);
    // Needed besides the textChanged connection: setting the same name again emits nothing, yet
    // m_hasPack may have changed.
    updateButtons();
}

void PadImportDialog::showPitch(int pitchClass, double cents, bool offPitch) {
    // A pitch class outside 0 to 11 has no cell and is ignored.
    if (pitchClass < 0 || pitchClass >= kKeys) return;
    QLabel* cell = m_keys[static_cast<std::size_t>(pitchClass)];
    const QString& full = m_keyFiles[static_cast<std::size_t>(pitchClass)];
    // Built from the stored line and not from the cell's text, so a repeated measurement replaces
    // the old cents. "C#  Pad.wav" splits into "C#  " and "Pad.wav", and the file name gives way
    // to the mark.
    cell->setText(cellText(full.left(4), full.mid(4), QStringLiteral(" ") + centsText(cents)));
    if (offPitch) setColour(cell, kit::kLedAmber);
}

void PadImportDialog::setRunning(bool running) {
    m_running = running;
    m_progress->setVisible(running);
    // Starting clears the bar and the last message. Stopping leaves the message alone, so a result
    // shown just before setRunning(false) stays readable.
    if (running) {
        m_progress->setFraction(0.0);
        showMessage(QString(), false);
    }
    updateButtons();
}

void PadImportDialog::setProgress(double fraction) {
    m_progress->setFraction(fraction);
}

void PadImportDialog::showMessage(const QString& text, bool problem) {
    m_message->setText(text);
    setColour(m_message, problem ? kit::kAccentRed : kit::kText);
    m_message->setVisible(!text.isEmpty());
}

// An open rename is dropped first, without a signal, because its entry may be absent from the new
// list.
void PadImportDialog::setImportedTimbres(const QStringList& names) {
    endRename();
    m_imported->clear();
    m_imported->addItems(names);
    m_importedRow->setVisible(!names.isEmpty());
    updateButtons();
}

// Has to run after each change to m_running, m_hasPack, m_renaming or the name. The cancel button
// is left out on purpose of the running state, as it must work during an import as well.
void PadImportDialog::updateButtons() {
    m_folder->setEnabled(!m_running);
    m_zip->setEnabled(!m_running);
    m_name->setEnabled(!m_running);
    m_rename->setEnabled(!m_running);
    m_remove->setEnabled(!m_running && m_renaming.isEmpty());
    m_imported->setEnabled(!m_running);
    m_import->setEnabled(!m_running && m_hasPack && !m_name->text().trimmed().isEmpty());
}

void PadImportDialog::toggleRename() {
    // updateButtons() does not disable the rename field, so Enter pressed there during an import
    // is stopped here.
    if (m_running || m_imported->currentIndex() < 0) return;
    if (m_renaming.isEmpty()) {
        m_renaming = m_imported->currentText();
        m_renameField->setText(m_renaming);
        m_renameField->selectAll();
        m_imported->hide();
        m_renameField->show();
        m_renameField->setFocus();
        m_rename->setText(QStringLiteral("Salvar"));
        updateButtons();
        return;
    }
    // Copied before endRename() clears m_renaming.
    const QString from = m_renaming;
    const QString to = m_renameField->text().trimmed();
    // A blank name leaves the field open for another try.
    if (to.isEmpty()) return;
    // The edit is closed before the signal goes out, so a receiver that calls setImportedTimbres()
    // finds the list back in place. An unchanged name closes the field silently.
    endRename();
    if (to != from) emit renameChosen(from, to);
}

void PadImportDialog::endRename() {
    // Does nothing when no rename is open, which lets setImportedTimbres() call it
    // unconditionally.
    if (m_renaming.isEmpty()) return;
    m_renaming.clear();
    m_renameField->hide();
    m_imported->show();
    m_rename->setText(QStringLiteral("Renomear"));
    updateButtons();
}

void PadImportDialog::chooseImport() {
    // Enter in the name field arrives here without passing the button, so the button's enabled
    // state stands in for all the conditions: no import running, a pack shown and a name that is
    // not blank.
    if (!m_import->isEnabled()) return;
    emit importChosen(m_name->text().trimmed());
}

}  // namespace velmora
