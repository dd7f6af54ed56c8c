/*
 * Lays out the inputs for one song section and converts between them and a SongSection.
 * showSection() writes a section into the fields and section() builds a new one from whatever the
 * fields hold, so no copy of the section is kept in between. Changes in the fields end in
 * report(), which emits edited() unless m_showing says the code itself is filling them. The rows
 * of m_groups and the entries of m_groupChoices run in parallel, and listGroups() rebuilds both
 * together whenever the metre is set.
 */
#include "widgets/dialogs/section_fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>

#include "desktop/display_fonts.h"
#include "models/guide_vocabulary.h"
#include "widgets/kit/drop_down_style.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/styled_label.h"

namespace velmora {
namespace {

constexpr int kGap = 6;
constexpr int kCaptionSize = 9;
constexpr int kFieldSize = 11;
// One below the slowest tempo: the end tempo's "—", no change.
constexpr int kNoEndTempo = static_cast<int>(SongSection::kMinBpm) - 1;

QString fieldStyle() {
    return QStringLiteral(
               "QComboBox, QSpinBox { background: %1; color: %2; border: 1px solid %3;"
               " border-radius: 4px; padding: 3px 4px; }"
               "QComboBox:disabled, QSpinBox:disabled { color: %4; }"
               "QCheckBox { color: %2; spacing: 6px; }")
        .arg(kit::styleColour(kit::kKeyWell), kit::styleColour(kit::kText),
             kit::styleColour(kit::kFrameBorder), kit::styleColour(kit::kMutedText));
}

QLabel* caption(const QString& text, QWidget* parent) {
    return styledLabel(text, DisplayFonts::monospace(kCaptionSize, QFont::Bold),
                       QColor::fromRgba(kit::kMutedText), parent);
}

// The range goes in before any value does, because QSpinBox clamps to its current range and starts
// out at 0 to 99.
QSpinBox* numberField(int minimum, int maximum, QWidget* parent) {
    auto* field = new QSpinBox(parent);
    field->setRange(minimum, maximum);
    return field;
}

QString groupsLabel(const BeatGroups& groups) {
    return QString::fromStdString(groupsText(groups));
}

}  // namespace

SectionFields::SectionFields(QWidget* parent)
    : QWidget(parent),
      m_name(new QComboBox(this)),
      m_bars(numberField(static_cast<int>(SongSection::kMinBars),
                         static_cast<int>(SongSection::kMaxBars), this)),
      m_metre(new QComboBox(this)),
      m_groups(new QComboBox(this)),
      m_bpm(numberField(static_cast<int>(SongSection::kMinBpm),
                        static_cast<int>(SongSection::kMaxBpm), this)),
      m_bpmEnd(numberField(kNoEndTempo, static_cast<int>(SongSection::kMaxBpm), this)),
      m_vamp(new QCheckBox(QStringLiteral("VAMP"), this)) {
    setObjectName(QStringLiteral("sectionFields"));
    setStyleSheet(fieldStyle());
    m_name->setObjectName(QStringLiteral("sectionName"));
    // Has to come before the lineEdit() calls below: a combo box that is not editable has no line
    // edit and returns null.
    m_name->setEditable(true);
    // Without this, pressing Enter on a typed name would add it to the list of usual names.
    m_name->setInsertPolicy(QComboBox::NoInsert);
    // The names the spoken guide says; any other may be typed.
    for (const GuideWord& word : kGuideWords)
        m_name->addItem(QString::fromUtf8(word.displayName.data(),
                                          static_cast<qsizetype>(word.displayName.size())));
    m_name->lineEdit()->setMaxLength(static_cast<int>(SongSection::kMaxNameLength));
    m_name->lineEdit()->setPlaceholderText(QStringLiteral("sem nome"));
    m_bars->setObjectName(QStringLiteral("sectionBars"));
    m_metre->setObjectName(QStringLiteral("sectionMetre"));
    // Rows follow the order of kAllMetres. The metre handler and section() use the row as an index
    // into that array, while showSection() uses the enum's value as the row, so the array's order
    // and the enum's values have to agree.
    for (const Metre metre : kAllMetres)
        m_metre->addItem(QString::fromUtf8(metreInfo(metre).name.data(),
                                           static_cast<qsizetype>(metreInfo(metre).name.size())));
    m_groups->setObjectName(QStringLiteral("sectionGroups"));
    m_bpm->setObjectName(QStringLiteral("sectionBpm"));
    m_bpmEnd->setObjectName(QStringLiteral("sectionBpmEnd"));
    // QSpinBox shows this text in place of the number at its minimum, which for this field is
    // kNoEndTempo.
    m_bpmEnd->setSpecialValueText(QStringLiteral("\u2014"));
    m_vamp->setObjectName(QStringLiteral("sectionVamp"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kGap);
    grid->setVerticalSpacing(kGap / 2);
    grid->addWidget(caption(QStringLiteral("NOME"), this), 0, 0, 1, 3);
    grid->addWidget(m_name, 1, 0, 1, 3);
    grid->addWidget(caption(QStringLiteral("COMPASSOS"), this), 2, 0);
    grid->addWidget(caption(QStringLiteral("MÉTRICA"), this), 2, 1);
    grid->addWidget(caption(QStringLiteral("GRUPOS"), this), 2, 2);
    grid->addWidget(m_bars, 3, 0);
    grid->addWidget(m_metre, 3, 1);
    grid->addWidget(m_groups, 3, 2);
    grid->addWidget(caption(QStringLiteral("BPM"), this), 4, 0);
    grid->addWidget(caption(QStringLiteral("BPM FINAL"), this), 4, 1);
    grid->addWidget(m_bpm, 5, 0);
    grid->addWidget(m_bpmEnd, 5, 1);
    grid->addWidget(m_vamp, 5, 2);
    for (int column = 0; column < 3; ++column) grid->setColumnStretch(column, 1);

    for (QWidget* field : std::initializer_list<QWidget*>{m_name, m_bars, m_metre, m_groups, m_bpm,
                                                          m_bpmEnd, m_vamp}) {
        // The stage keys stay with the screen; a field takes the keys only when clicked.
        field->setFocusPolicy(Qt::ClickFocus);
        field->setFont(DisplayFonts::monospace(kFieldSize, QFont::Medium));
    }
    for (QComboBox* list : {m_name, m_metre, m_groups}) DropDownStyle::applyTo(list);

    // Connected only after the lists are filled: adding the first item to an empty combo box
    // selects it, which would already run the handlers.
    connect(m_name, &QComboBox::editTextChanged, this, &SectionFields::report);
    connect(m_bars, &QSpinBox::valueChanged, this, &SectionFields::report);
    connect(m_metre, &QComboBox::currentIndexChanged, this, [this](int index) {
        // While showSection() runs it lists the groups itself, with the section's own grouping, so
        // this handler must not replace them with the default. A negative index means no row and
        // would become a huge array index after the cast.
        if (m_showing || index < 0) return;
        // The old grouping belongs to the old metre, so the empty groups ask for the new metre's
        // default. listGroups() is silent, which leaves the report() after it as the single
        // edited() for this change.
        listGroups(kAllMetres[static_cast<std::size_t>(index)], {});
        report();
    });
    connect(m_groups, &QComboBox::currentIndexChanged, this, &SectionFields::report);
    connect(m_bpm, &QSpinBox::valueChanged, this, &SectionFields::report);
    connect(m_bpmEnd, &QSpinBox::valueChanged, this, &SectionFields::report);
    connect(m_vamp, &QCheckBox::toggled, this, &SectionFields::report);
    // Starts from a default section, which also fills the groups list; until then m_groups and
    // m_groupChoices are empty.
    showSection({});
}

void SectionFields::report() {
    if (!m_showing) emit edited();
}

void SectionFields::listGroups(Metre metre, const BeatGroups& current) {
    // Called both from showSection(), with the flag already set, and from the metre handler, with
    // it clear. Putting the earlier value back, rather than false, keeps the rest of showSection()
    // silent.
    const bool wasShowing = m_showing;
    m_showing = true;
    const MetreInfo& info = metreInfo(metre);
    // Empty groups stand for the metre's default grouping, so there is a concrete entry to select
    // below.
    const BeatGroups shown = current.empty() ? info.defaultGroups : current;
    m_groupChoices = info.groupChoices;
    if (std::find(m_groupChoices.begin(), m_groupChoices.end(), shown) == m_groupChoices.end())
        m_groupChoices.push_back(shown);
    // Clearing moves the current index to -1 and refilling moves it again; m_showing keeps those
    // steps from being reported as edits.
    m_groups->clear();
    for (const BeatGroups& choice : m_groupChoices) m_groups->addItem(groupsLabel(choice));
    // This search succeeds, since a grouping that was missing has just been appended, so the index
    // is a valid row.
    const auto at = std::find(m_groupChoices.begin(), m_groupChoices.end(), shown);
    m_groups->setCurrentIndex(static_cast<int>(at - m_groupChoices.begin()));
    // A single choice leaves nothing to pick. A metre with one grouping of its own still becomes
    // selectable when a foreign one was appended, as the count is then 2.
    m_groups->setEnabled(m_groups->count() > 1);
    m_showing = wasShowing;
}

// Fills the fields with reports held back throughout. The metre is set before the groups because
// the groups on offer depend on it.
void SectionFields::showSection(const SongSection& section) {
    m_showing = true;
    // Changes only the text, not the selected row; section() reads the text too, so a name outside
    // the list comes back as typed.
    m_name->setEditText(QString::fromStdString(section.name));
    m_bars->setValue(static_cast<int>(section.bars));
    m_metre->setCurrentIndex(static_cast<int>(section.metre));
    listGroups(section.metre, section.effectiveBeatGroups());
    m_bpm->setValue(static_cast<int>(section.bpm));
    m_bpmEnd->setValue(section.bpmEnd ? static_cast<int>(*section.bpmEnd) : kNoEndTempo);
    m_vamp->setChecked(section.vamp);
    m_showing = false;
}

// Depends only on the widgets and m_groupChoices, so it can be called at any moment, including
// from a slot of edited().
SongSection SectionFields::section() const {
    SongSection section;
    section.name = sectionNameWithinLimit(m_name->currentText().trimmed().toStdString());
    section.bars = m_bars->value();
    // With no row selected the index is -1, and the first metre is taken instead.
    section.metre = kAllMetres[static_cast<std::size_t>(std::max(0, m_metre->currentIndex()))];
    // The row picks the grouping from m_groupChoices, so the label's text is never parsed back.
    const int choice = m_groups->currentIndex();
    const BeatGroups chosen =
        choice >= 0 ? m_groupChoices[static_cast<std::size_t>(choice)] : BeatGroups{};
    // The metre's own grouping is stored as none, as a song stores it.
    if (chosen != metreInfo(section.metre).defaultGroups && groupsFit(chosen, section.metre))
        section.beatGroups = chosen;
    section.bpm = m_bpm->value();
    // At the field's minimum bpmEnd stays unset, which showSection() turns back into kNoEndTempo.
    // As that lies one below kMinBpm, an end tempo of exactly kMinBpm is still stored as a real
    // one.
    if (m_bpmEnd->value() != kNoEndTempo) section.bpmEnd = m_bpmEnd->value();
    section.vamp = m_vamp->isChecked();
    return section;
}

}  // namespace velmora
