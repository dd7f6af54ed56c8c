/*
 * Edits a vector of song sections through a list, a field panel and a text page, with m_sections
 * as the one source that the list and the length label are drawn from. A structural change (add,
 * remove, move, pasted map) alters m_sections first, then calls refresh() to rebuild the list and
 * changed() to report it. An edit in the fields goes through takeEdit(), which rewrites a single
 * row instead. choose() follows the current row and sets the fields and the buttons to match,
 * while m_refreshing mutes it during a rebuild.
 */
#include "widgets/dialogs/map_editor.h"

#include "widgets/kit/ridi_toggle_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "desktop/display_fonts.h"
#include "widgets/dialogs/dialog_button.h"
#include "widgets/dialogs/map_text_box.h"
#include "widgets/dialogs/section_fields.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/styled_label.h"
#include "widgets/setlist/map_length.h"

namespace velmora {
namespace {

constexpr int kGap = 8;
// Six rows of the list's type, a song's usual shape, before it scrolls.
constexpr int kListRows = 6;
// Border 1 px and padding 2 px from listStyle() make 3 px, once above the rows and once below;
// change them together.
constexpr int kListFrame = 2 * 3;
constexpr int kRowMargin = 3;  // the style's room around an item's line
constexpr int kToolHeight = 28;
constexpr int kToolWidth = 34;
constexpr int kListTextSize = 11;
constexpr int kTextRoom = 24;  // a text button's room around its label
// Used when a section is added with no row chosen, so there is no neighbour to take the bars from.
constexpr std::int64_t kFirstSectionBars = 4;

QString listStyle() {
    return QStringLiteral(
               "QListWidget { background: %1; color: %2; border: 1px solid %3;"
               " border-radius: 4px; padding: 2px; outline: none; }"
               "QListWidget::item { padding: 0 4px; }"
               "QListWidget::item:selected { background: %4; color: %5; }")
        .arg(kit::styleColour(kit::kKeyWell), kit::styleColour(kit::kText),
             kit::styleColour(kit::kFrameBorder), kit::styleColour(kit::kAccentRed),
             kit::styleColour(kit::kTextOnColour));
}

QString metreName(Metre metre) {
    // A string_view need not end in a null character, so the length is passed along with the
    // pointer.
    const std::string_view name = metreInfo(metre).name;
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// "3  Refrão 1  4×3/4  140" with "→<end>" for a gradual change and "VAMP" for a vamp.
QString rowText(const SongSection& section, int index) {
    const QString name =
        section.name.empty() ? QStringLiteral("\u2014") : QString::fromStdString(section.name);
    QString tempo = QString::number(section.bpm);
    if (section.bpmEnd) tempo += QStringLiteral("\u2192%1").arg(*section.bpmEnd);
    QString text = QStringLiteral("%1  %2  %3\u00D7%4  %5")
                       .arg(index + 1)
                       .arg(name)
                       .arg(section.bars)
                       .arg(metreName(section.metre), tempo);
    if (section.vamp) text += QStringLiteral("  VAMP");
    return text;
}

// The fixed size replaces the height dialogButton() has set, so the four tools stay 34 by 28
// whatever their sign.
QPushButton* toolButton(const QString& text, const QString& name, QWidget* parent) {
    QPushButton* button = dialogButton(text, false, parent);
    button->setObjectName(name);
    button->setFixedSize(kToolWidth, kToolHeight);
    return button;
}

}  // namespace

// Members are initialised in the order the class declares them, not the order written here.
// m_start has to stay declared before m_guide and m_spokenGuide, which read it; `start` itself has
// already been moved from by then.
MapEditor::MapEditor(std::vector<SongSection> sections, Start start, QWidget* parent)
    : QWidget(parent),
      m_sections(std::move(sections)),
      m_start(std::move(start)),
      m_length(styledLabel(QString(), DisplayFonts::monospace(12, QFont::Bold),
                           QColor::fromRgba(kit::kText), this)),
      m_pages(new QStackedWidget(this)),
      m_list(new QListWidget(this)),
      m_add(toolButton(QStringLiteral("+"), QStringLiteral("addSectionButton"), this)),
      m_remove(toolButton(QStringLiteral("\u2212"), QStringLiteral("removeSectionButton"), this)),
      m_up(toolButton(QStringLiteral("\u2191"), QStringLiteral("moveUpButton"), this)),
      m_down(toolButton(QStringLiteral("\u2193"), QStringLiteral("moveDownButton"), this)),
      m_fields(new SectionFields(this)),
      m_textBox(new MapTextBox(this)),
      m_guide(new RidiToggleRow(QStringLiteral("Guia falado"), m_start.spokenGuide, this)),
      m_spokenGuide(m_start.spokenGuide) {
    setObjectName(QStringLiteral("mapEditor"));
    setFixedWidth(kWidth);
    // A longer map loses its sections from the end, before the list is first filled.
    if (m_sections.size() > SongSection::kMaxPerSong) m_sections.resize(SongSection::kMaxPerSong);
    m_length->setObjectName(QStringLiteral("mapLength"));

    m_list->setObjectName(QStringLiteral("sectionList"));
    m_list->setStyleSheet(listStyle());
    m_list->setFont(DisplayFonts::monospace(kListTextSize, QFont::Medium));
    m_list->setFocusPolicy(Qt::ClickFocus);
    m_list->setUniformItemSizes(true);
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Needs the font set above, since the row height comes from its metrics: with a 15 px line, 6
    // * (15 + 3) + 6 gives 114 px.
    m_list->setFixedHeight(kListRows * (m_list->fontMetrics().height() + kRowMargin) + kListFrame);

    QPushButton* paste = dialogButton(QStringLiteral("Colar mapa"), false, this);
    paste->setObjectName(QStringLiteral("pasteMapButton"));
    paste->setFixedHeight(kToolHeight);
    paste->setMinimumWidth(paste->fontMetrics().horizontalAdvance(paste->text()) + kTextRoom);
    auto* tools = new QHBoxLayout;
    tools->setSpacing(kGap / 2);
    for (QPushButton* tool : {m_add, m_remove, m_up, m_down}) tools->addWidget(tool);
    tools->addStretch(1);
    tools->addWidget(paste);

    auto* listPage = new QWidget(m_pages);
    auto* listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(kGap);
    listColumn->addWidget(m_list);
    listColumn->addLayout(tools);
    listColumn->addWidget(m_fields);
    listColumn->addStretch(1);
    // The list has to be page 0: takeMap() and the text box's way back both return to it by index.
    m_pages->addWidget(listPage);
    m_pages->addWidget(m_textBox);

    auto* header = new QHBoxLayout;
    header->addWidget(styledLabel(QStringLiteral("SEÇÕES"),
                                  DisplayFonts::monospace(9, QFont::Bold, 2.0),
                                  QColor::fromRgba(kit::kMutedText), this));
    header->addStretch(1);
    header->addWidget(m_length);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGap);
    column->addLayout(header);
    column->addWidget(m_pages, 1);
    // Said in the bar before each section: its name, then the count of the bar's last beats.
    m_guide->setObjectName(QStringLiteral("spokenGuideRow"));
    column->addWidget(m_guide);
    // The guide is a setting of the whole song, not of a section, so it lives outside m_sections.
    // It shares the signal, so a listener has to read spokenGuide() as well as sections(). The
    // length does not depend on it, hence no call to changed().
    connect(m_guide, &RidiToggleRow::toggled, this, [this](bool on) {
        m_spokenGuide = on;
        m_guide->setValue(on);
        emit sectionsChanged();
    });

    // Clearing and refilling the list moves its current row too. Without the flag those signals
    // would reach choose() while the list is only partly built.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_refreshing) choose(row);
    });
    connect(m_add, &QPushButton::clicked, this, &MapEditor::addSection);
    connect(m_remove, &QPushButton::clicked, this, &MapEditor::removeSection);
    connect(m_up, &QPushButton::clicked, this, [this] { moveSection(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { moveSection(1); });
    connect(m_fields, &SectionFields::edited, this, &MapEditor::takeEdit);
    // The text is written afresh from m_sections on each opening, so anything typed earlier and
    // not applied is gone.
    connect(paste, &QPushButton::clicked, this, [this] {
        m_textBox->showMap(m_sections);
        m_pages->setCurrentWidget(m_textBox);
    });
    connect(m_textBox, &MapTextBox::backChosen, this, [this] { m_pages->setCurrentIndex(0); });
    connect(m_textBox, &MapTextBox::mapRead, this, &MapEditor::takeMap);
    // Only refresh(), not changed(): filling the editor for the first time is no edit. A row of -1
    // means that nothing is chosen.
    refresh(m_sections.empty() ? -1 : 0);
}

QString MapEditor::lengthText() const {
    if (m_sections.empty()) return QStringLiteral("Sem mapa");
    return QStringLiteral("Duração ") + minutesAndSeconds(mapLengthSeconds(m_sections));
}

bool MapEditor::showsText() const {
    return m_pages->currentWidget() == m_textBox;
}

// Gives -1 unless the list's current row is also a valid index into m_sections, so callers need
// only test the sign before indexing.
int MapEditor::chosen() const {
    const int row = m_list->currentRow();
    return row >= 0 && row < static_cast<int>(m_sections.size()) ? row : -1;
}

// Brings the fields and buttons in line with `row`; it does not move the list's selection. With -1
// the fields are disabled but keep what they last showed. Of three sections, row 0 can only move
// down, row 2 only up and row 1 both ways.
void MapEditor::choose(int row) {
    m_fields->setEnabled(row >= 0);
    if (row >= 0) m_fields->showSection(m_sections[static_cast<std::size_t>(row)]);
    const int last = static_cast<int>(m_sections.size()) - 1;
    m_add->setEnabled(m_sections.size() < SongSection::kMaxPerSong);
    m_remove->setEnabled(row >= 0);
    m_up->setEnabled(row > 0);
    m_down->setEnabled(row >= 0 && row < last);
}

// Expects m_sections to be final already. Since the row signal is muted during the rebuild,
// choose() is called once by hand at the end, with the row the list really took.
void MapEditor::refresh(int row) {
    m_refreshing = true;
    m_list->clear();
    for (std::size_t i = 0; i < m_sections.size(); ++i)
        m_list->addItem(rowText(m_sections[i], static_cast<int>(i)));
    m_list->setCurrentRow(row);
    m_refreshing = false;
    m_length->setText(lengthText());
    choose(chosen());
}

// Leaves the list alone, so a caller has to have updated its rows before this reports the change.
void MapEditor::changed() {
    m_length->setText(lengthText());
    emit sectionsChanged();
}

void MapEditor::addSection() {
    // choose() also disables the button at this limit; the test here keeps it for any other way
    // in.
    if (m_sections.size() >= SongSection::kMaxPerSong) return;
    const int row = chosen();
    SongSection added;
    // Name, vamp and a gradual tempo change are not carried over: those stay as a new SongSection
    // has them.
    if (row >= 0) {
        // A new section goes on from where the chosen one ends.
        const SongSection& before = m_sections[static_cast<std::size_t>(row)];
        added.bars = before.bars;
        added.metre = before.metre;
        added.beatGroups = before.beatGroups;
        added.bpm = before.finalBpm();
    } else {
        added.bars = kFirstSectionBars;
        added.metre = m_start.metre;
        // The metre's own grouping is stored as none, as a song stores it.
        const bool own = m_start.beatGroups == metreInfo(m_start.metre).defaultGroups;
        // A grouping that does not fit the starting metre is left out as well, so the section then
        // carries none.
        if (groupsFit(m_start.beatGroups, m_start.metre) && !own)
            added.beatGroups = m_start.beatGroups;
        // The song's tempo may lie outside what a section allows, so it is brought to the nearer
        // limit.
        added.bpm = std::clamp(m_start.bpm, SongSection::kMinBpm, SongSection::kMaxBpm);
    }
    // With row 1 chosen the new section lands at 2, right after it; with none chosen it goes to
    // the end. `added` holds copies by now, which matters because the insert may reallocate the
    // vector that `before` pointed into.
    const int at = row >= 0 ? row + 1 : static_cast<int>(m_sections.size());
    m_sections.insert(m_sections.begin() + at, added);
    refresh(at);
    changed();
}

void MapEditor::removeSection() {
    const int row = chosen();
    if (row < 0) return;
    m_sections.erase(m_sections.begin() + row);
    // The section that moves up into the gap becomes the chosen one. Removing row 2 of three
    // leaves two, and min(2, 1) chooses the new last row; removing the only one gives min(0, -1),
    // so none.
    refresh(std::min(row, static_cast<int>(m_sections.size()) - 1));
    changed();
}

void MapEditor::moveSection(int by) {
    const int row = chosen();
    const int to = row + by;
    // The row needs its own test: with none chosen, -1 + 1 would give a target of 0, which looks
    // valid.
    if (row < 0 || to < 0 || to >= static_cast<int>(m_sections.size())) return;
    std::swap(m_sections[static_cast<std::size_t>(row)], m_sections[static_cast<std::size_t>(to)]);
    // The selection follows the moved section, so repeated clicks carry the same one further.
    refresh(to);
    changed();
}

// Rewrites the one row in place. A full refresh() would load the section back into the fields
// through choose() while the musician is still working in them.
void MapEditor::takeEdit() {
    const int row = chosen();
    if (row < 0) return;
    m_sections[static_cast<std::size_t>(row)] = m_fields->section();
    m_list->item(row)->setText(rowText(m_sections[static_cast<std::size_t>(row)], row));
    changed();
}

// Replaces the whole map, with no merging, then returns to the list with the first section chosen.
// An empty map leaves nothing chosen and the fields disabled.
void MapEditor::takeMap(const std::vector<SongSection>& sections) {
    m_sections = sections;
    m_pages->setCurrentIndex(0);
    refresh(m_sections.empty() ? -1 : 0);
    changed();
}

}  // namespace velmora
