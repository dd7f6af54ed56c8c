/*
 * Builds the pad module and keeps it in step with m_inputs: a header with folder selector, key
 * readout and import button, then the scrolling grid, the swell row and the missing-sounds
 * warning. Data runs one way. setInputs() replaces m_inputs and refreshes the parts from it, while
 * taps leave as signals and change nothing here until the owner sends new inputs. The constructor
 * creates the widgets and rows before it calls the placing and updating methods, since those use
 * them unchecked.
 */
#include "widgets/pad/pad_panel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "desktop/display_fonts.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/ridi_action_button.h"
#include "widgets/kit/styled_label.h"
#include "widgets/kit/well_selector.h"
#include "widgets/pad/pad_grid.h"
#include "widgets/pad/pad_key_readout.h"
#include "widgets/pad/ridi_pad.h"

namespace velmora {
namespace {

constexpr int kSectionSpacing = 10;
constexpr qreal kWarningSize = 11;
constexpr int kWarningWeight = 600;
constexpr int kDotGap = 8;
constexpr int kDownloadKeyHeight = 28;
constexpr int kDownloadKeyPadding = 14;  // each side of the label

// A stylesheet takes over the drawing of the whole bar, so the arrow buttons are given no height
// and the page areas no background; only the handle shows. Its radius of 4 is half the bar's width
// of 8, which makes the ends round.
QString scrollBarStyle() {
    return QStringLiteral(
               "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
               "QScrollBar::handle:vertical { background: %1; border-radius: 4px;"
               " min-height: 24px; }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
        .arg(kit::styleColour(kit::kFrameBorder));
}

// Keeps the order, so an index picked in the selector is also an index into padFolders, as
// pickFolder() assumes.
QStringList toStringList(const std::vector<std::string>& texts) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(texts.size()));
    for (const std::string& text : texts) list.append(QString::fromStdString(text));
    return list;
}

QLabel* amberLabel(const QString& text) {
    return styledLabel(text, DisplayFonts::monospace(kWarningSize, kWarningWeight),
                       kit::rgba(kit::kLedAmber));
}

}  // namespace

// The string lives until the program ends, so the returned reference stays valid.
// placeDownloadKey() measures this same string, which keeps the measured and the shown sentence
// alike.
const QString& PadPanel::warningText() {
    static const QString kText =
        QStringLiteral("Baixe os sons (tela inicial) para ouvir as notas.");
    return kText;
}

const QString& PadPanel::downloadLabel() {
    static const QString kLabel = QStringLiteral("Baixar sons");
    return kLabel;
}

const QString& PadPanel::importLabel() {
    static const QString kLabel = QStringLiteral("IMPORTAR PADS");
    return kLabel;
}

PadPanel::PadPanel(Inputs inputs, QWidget* parent) : QWidget(parent), m_inputs(std::move(inputs)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSectionSpacing);

    // The header lines up with the pads, which sit inside the grid's glow margin.
    m_header = new QHBoxLayout;
    m_header->setContentsMargins(PadGrid::kMargin, 0, PadGrid::kMargin, 0);
    m_header->setSpacing(0);
    // updateSelector() inserts the selector before this item, which then separates it from the
    // readout. With no selector it stays as a leading gap, and the readout starts 6 + 10 = 16 in.
    m_header->addSpacing(kHeaderGap);
    m_readout = new PadKeyReadout(readoutText());
    m_readout->setObjectName(QStringLiteral("keyReadout"));
    m_header->addWidget(m_readout);
    // Before the header's closing stretch, which updateSelector() finds as the last item.
    m_header->addSpacing(kHeaderGap);
    m_importButton = new RidiActionButton(importLabel());
    m_importButton->setObjectName(QStringLiteral("importPadsButton"));
    // Measured in the button's own label font: the text's advance plus 14 on each side.
    m_importButton->setFixedSize(
        QFontMetrics(RidiActionButton::labelFont()).horizontalAdvance(importLabel()) +
            2 * kDownloadKeyPadding,
        kDownloadKeyHeight);
    connect(m_importButton, &RidiActionButton::tapped, this, &PadPanel::importRequested);
    m_header->addWidget(m_importButton, 0, Qt::AlignVCenter);
    m_header->addStretch(1);
    column->addLayout(m_header);

    m_grid = new PadGrid;
    m_scroller = new QScrollArea;
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setFocusPolicy(Qt::NoFocus);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroller->setAutoFillBackground(false);
    m_scroller->viewport()->setAutoFillBackground(false);
    m_scroller->verticalScrollBar()->setStyleSheet(scrollBarStyle());
    m_scroller->setWidgetResizable(true);
    // The scroll area takes ownership of the grid here and switches the grid's auto-fill on, so
    // the fill can only be switched off after this call.
    m_scroller->setWidget(m_grid);
    // The scroll area paints its content's background; the module's fill should show instead.
    m_grid->setAutoFillBackground(false);
    column->addWidget(m_scroller, 1);

    // The pad's swells: their own line under the keys, lined up with them.
    m_swellRow = new PadSwellRow(m_inputs.swells);
    m_swellRow->setObjectName(QStringLiteral("padSwellRow"));
    // 6 + 10 = 16 on the left, the same inset as the header's margin plus its leading gap.
    m_swellRow->setContentsMargins(PadGrid::kMargin + kHeaderGap, 0, PadGrid::kMargin, 0);
    // Signal to signal: the proposal passes through unchanged, and the row shows it only once it
    // comes back through setInputs().
    connect(m_swellRow, &PadSwellRow::swellsProposed, this, &PadPanel::swellsProposed);
    column->addWidget(m_swellRow);

    // One widget holds the dot, the sentence, both rows and the download button, so a single
    // setVisible() shows or hides them together.
    m_warning = new QWidget;
    auto* warningColumn = new QVBoxLayout(m_warning);
    warningColumn->setContentsMargins(PadGrid::kMargin, 0, PadGrid::kMargin, 0);
    warningColumn->setSpacing(kSectionSpacing);
    m_warningRow = new QHBoxLayout;
    m_warningRow->setSpacing(kDotGap);
    m_warningDot = amberLabel(QStringLiteral("\u25CF"));
    m_warningRow->addWidget(m_warningDot, 0, Qt::AlignTop);
    m_warningText = amberLabel(warningText());
    m_warningText->setWordWrap(true);
    m_warningRow->addWidget(m_warningText, 1);
    warningColumn->addLayout(m_warningRow);
    // Going on without sounds must not be a dead end: the download is one tap away.
    m_downloadButton = new RidiActionButton(downloadLabel(), m_warning);
    m_downloadButton->setObjectName(QStringLiteral("downloadSoundsButton"));
    m_downloadButton->setFixedSize(
        QFontMetrics(RidiActionButton::labelFont()).horizontalAdvance(downloadLabel()) +
            2 * kDownloadKeyPadding,
        kDownloadKeyHeight);
    connect(m_downloadButton, &RidiActionButton::tapped, this, &PadPanel::downloadRequested);
    m_keyRow = new QHBoxLayout;
    // Indented by the dot and its gap, so a button placed in this row starts right under the
    // sentence.
    m_keyRow->setContentsMargins(m_warningDot->sizeHint().width() + kDotGap, 0, 0, 0);
    m_keyRow->addStretch(1);
    warningColumn->addLayout(m_keyRow);
    column->addWidget(m_warning);
    // The button has a parent but sits in neither row yet; this first call gives it a place, and
    // resizeEvent() corrects it when the real width is known.
    placeDownloadKey();

    rebuildPads();
    updateSelector();
    // The layout has made the warning a child of the panel by now. Shown while it still had no
    // parent, it would open as a window of its own.
    m_warning->setVisible(m_inputs.soundsMissing);
}

void PadPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeDownloadKey();
}

void PadPanel::placeDownloadKey() {
    // Beside the warning while the sentence still fits on one line next to it; below it, where
    // the sentence keeps the whole width, once the module is too narrow for both.
    const int sentence = QFontMetrics(m_warningText->font()).horizontalAdvance(warningText());
    // All that one line needs: both margins, the dot, a gap on each side of the sentence, the
    // sentence and the button. With a dot of 7, a sentence of 350 and a button of 110 that is 12 +
    // 7 + 16 + 350 + 110 = 495, so at 494 the button goes below.
    const int besideWidth = 2 * PadGrid::kMargin + m_warningDot->sizeHint().width() + 2 * kDotGap +
                            sentence + m_downloadButton->width();
    const bool beside = width() >= besideWidth;
    QBoxLayout* wanted = beside ? m_warningRow : m_keyRow;
    // Most resizes do not cross the limit and end here, without disturbing the layout. On the
    // first call neither row holds the button, and the removal that follows finds nothing to
    // remove.
    if (wanted->indexOf(m_downloadButton) >= 0) return;
    (beside ? m_keyRow : m_warningRow)->removeWidget(m_downloadButton);
    if (beside) {
        m_warningRow->addWidget(m_downloadButton, 0, Qt::AlignVCenter);
    } else {
        // Index 0 puts the button before the row's stretch, which keeps it on the left.
        m_keyRow->insertWidget(0, m_downloadButton);
    }
}

const std::vector<RidiPad*>& PadPanel::pads() const {
    return m_grid->pads();
}

// The notes must be compared before the move overwrites the old ones. Equal notes keep their pad
// widgets and only the lit state is updated; different ones get a new set of pads. Everything
// after the move reads m_inputs, so the order of the remaining updates is free.
void PadPanel::setInputs(Inputs inputs) {
    const bool notesChanged = inputs.notes != m_inputs.notes;
    m_inputs = std::move(inputs);
    if (notesChanged) {
        rebuildPads();
    } else {
        updatePadStates();
    }
    updateSelector();
    m_readout->setText(readoutText());
    m_warning->setVisible(m_inputs.soundsMissing);
    m_swellRow->setInputs(m_inputs.swells);
}

void PadPanel::rebuildPads() {
    std::vector<RidiPad*> pads;
    pads.reserve(m_inputs.notes.size());
    for (std::size_t i = 0; i < m_inputs.notes.size(); ++i) {
        const Note& note = m_inputs.notes[i];
        // Comparing an id with an empty activeNoteId gives false, so no pad is lit while no key
        // sounds. The position also chooses the pad's colour.
        auto* pad = new RidiPad(QString::fromStdString(note.cifra),
                                note.id == m_inputs.activeNoteId, static_cast<int>(i));
        // Captures the position, not the note: tapNote() looks the note up at the time of the tap.
        // The two stay matched because changed notes always bring new pads.
        connect(pad, &RidiPad::tapped, this, [this, i] { tapNote(i); });
        pads.push_back(pad);
    }
    m_grid->setPads(std::move(pads));
}

void PadPanel::updatePadStates() {
    const auto& pads = m_grid->pads();
    for (std::size_t i = 0; i < pads.size() && i < m_inputs.notes.size(); ++i) {
        pads[i]->setActive(m_inputs.notes[i].id == m_inputs.activeNoteId);
    }
}

// Keeps the selector present exactly while there are folders, and hands the header's spare width
// to the right item: to the selector when there is one, otherwise to the closing stretch.
void PadPanel::updateSelector() {
    // Leaving early also keeps front() below off an empty list; value_or() has its argument
    // evaluated even when a folder is selected.
    if (m_inputs.padFolders.empty()) {
        if (m_selector) {
            m_header->removeWidget(m_selector);
            m_selector->hide();
            // Deleted later, not at once, because new inputs may arrive from inside the selector's
            // own signal, while its code is still running. Hiding it and clearing the pointer take
            // effect immediately.
            m_selector->deleteLater();
            m_selector = nullptr;
        }
        m_header->setStretch(m_header->count() - 1, 1);
        return;
    }
    // With no folder chosen yet, the one a tap would play from.
    const QString shown =
        QString::fromStdString(m_inputs.selectedPadFolder.value_or(m_inputs.padFolders.front()));
    const QStringList entries = toStringList(m_inputs.padFolders);
    if (m_selector) {
        m_selector->setInputs(entries, shown);
        return;
    }
    m_selector = new WellSelector(entries, shown);
    connect(m_selector, &WellSelector::picked, this, &PadPanel::pickFolder);
    m_selector->setFixedHeight(kHeaderHeight);
    m_header->insertWidget(0, m_selector, 1);
    // The insertion moved every item up by one, so the closing stretch is still the last. It gives
    // up its share to the selector.
    m_header->setStretch(m_header->count() - 1, 0);
}

// An active id that matches none of the notes reads "--", just like no active key.
QString PadPanel::readoutText() const {
    if (m_inputs.activeNoteId) {
        for (const Note& note : m_inputs.notes) {
            if (note.id == *m_inputs.activeNoteId) return QString::fromStdString(note.cifra);
        }
    }
    return QStringLiteral("--");
}

void PadPanel::tapNote(std::size_t index) {
    if (index >= m_inputs.notes.size()) return;
    // A copy: the receiver rebuilds this panel from inside its slot.
    const Note note = m_inputs.notes[index];
    emit noteTapped(note);
}

void PadPanel::pickFolder(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_inputs.padFolders.size()) return;
    // Copied for the same reason as the note in tapNote(): a reference into m_inputs would not
    // survive the receiver calling setInputs().
    const std::string folder = m_inputs.padFolders[static_cast<std::size_t>(index)];
    emit padFolderChosen(folder);
}

}  // namespace velmora
