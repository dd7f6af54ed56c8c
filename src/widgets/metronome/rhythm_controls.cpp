/*
 * Two rows of selectors that translate between a configuration and list positions. setConfig
 * builds the entries and shown texts from the configuration; a pick comes back as an index, and
 * the matching pick method turns it into an AppConfigChanges with one field set and emits it. A
 * pick leaves m_config as it is: the panel follows only when setConfig is called again. The entry
 * builders and pick methods depend on each other, since an index means something only against the
 * list that was built.
 */
#include "widgets/metronome/rhythm_controls.h"

#include <QGridLayout>
#include <QLabel>
#include <array>

#include "desktop/display_fonts.h"
#include "models/parameter_table.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/styled_label.h"
#include "widgets/kit/well_selector.h"

namespace velmora {
namespace {

constexpr int kSelectorHeight = 30;
constexpr int kGap = 10;
constexpr qreal kCaptionSize = 9;
constexpr int kCaptionWeight = 700;
constexpr qreal kCaptionSpacing = 1.5;
// The level steps offered; a stored level between them is shown as it is.
constexpr std::int64_t kLevelStep = 10;

// Shown in the order kAllSubdivisions lists them.
constexpr std::array<const char*, kAllSubdivisions.size()> kSubdivisionShown = {"OFF", "1/8",
                                                                                "1/8T", "1/16"};

QLabel* caption(const QString& text) {
    return styledLabel(text, DisplayFonts::monospace(kCaptionSize, kCaptionWeight, kCaptionSpacing),
                       kit::rgba(kit::kText));
}

QStringList metreEntries() {
    QStringList entries;
    for (const Metre metre : kAllMetres)
        entries << QString::fromLatin1(metreInfo(metre).name.data(),
                                       static_cast<qsizetype>(metreInfo(metre).name.size()));
    return entries;
}

// Entries keep the order of groupChoices for the effective metre, because pickGroups uses the
// picked index directly on that same vector.
QStringList groupEntries(const AppConfig& config) {
    QStringList entries;
    for (const BeatGroups& groups : metreInfo(config.effectiveMetre()).groupChoices)
        entries << QString::fromStdString(groupsText(groups));
    return entries;
}

// In a /8 metre only eighths divide the beat; the others are offered where they apply.
QStringList subdivisionEntries(const AppConfig& config) {
    QStringList entries;
    const bool eighthNotes = metreInfo(config.effectiveMetre()).eighthNotes;
    for (std::size_t i = 0; i < kAllSubdivisions.size(); ++i) {
        const Subdivision subdivision = kAllSubdivisions[i];
        // Skipping entries shortens the list, so a position in it need not be the position in
        // kAllSubdivisions. That is why pickSubdivision searches by label instead of indexing.
        if (eighthNotes && subdivision != Subdivision::none && subdivision != Subdivision::eighths)
            continue;
        entries << QString::fromLatin1(kSubdivisionShown[i]);
    }
    return entries;
}

QStringList levelEntries() {
    QStringList entries;
    // Entry n stands for the minimum plus n * kLevelStep, the sum pickLevel repeats. The maximum
    // itself is listed only when it lies a whole number of steps above the minimum.
    for (std::int64_t level = params::subdivisionLevel.wholeMinimum();
         level <= params::subdivisionLevel.wholeMaximum(); level += kLevelStep)
        entries << QStringLiteral("%1 %").arg(level);
    return entries;
}

WellSelector* selector(const QStringList& entries, const QString& shown) {
    auto* well = new WellSelector(entries, shown);
    well->setFixedHeight(kSelectorHeight);
    return well;
}

}  // namespace

RhythmControls::RhythmControls(const AppConfig& config, QWidget* parent)
    : QWidget(parent), m_config(config) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kGap);
    grid->setVerticalSpacing(kGap);
    m_metre = selector(metreEntries(), metreText(config));
    m_groups = selector(groupEntries(config), groupsShown(config));
    m_subdivision = selector(subdivisionEntries(config), subdivisionShown(config));
    m_level = selector(levelEntries(), levelShown(config));
    grid->addWidget(caption(QStringLiteral("METRE")), 0, 0);
    grid->addWidget(m_metre, 0, 1);
    grid->addWidget(m_groups, 0, 2);
    grid->addWidget(caption(QStringLiteral("SUBDIV")), 1, 0);
    grid->addWidget(m_subdivision, 1, 1);
    grid->addWidget(m_level, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    // Two full lines of selectors: squeezed, the second would be cut off.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(m_metre, &WellSelector::picked, this, &RhythmControls::pickMetre);
    connect(m_groups, &WellSelector::picked, this, &RhythmControls::pickGroups);
    connect(m_subdivision, &WellSelector::picked, this, &RhythmControls::pickSubdivision);
    connect(m_level, &WellSelector::picked, this, &RhythmControls::pickLevel);
    // The selectors already have their entries; this call is needed for the enabled states, which
    // are set only in setConfig.
    setConfig(config);
}

void RhythmControls::setConfig(const AppConfig& config) {
    // pickGroups and pickSubdivision rebuild their choices from m_config, so it has to be the
    // configuration the lists below are made from. Otherwise an index would pick the wrong entry.
    m_config = config;
    m_metre->setInputs(metreEntries(), metreText(config));
    const QStringList groups = groupEntries(config);
    m_groups->setInputs(groups, groupsShown(config));
    // With a single grouping there is nothing to choose, so the selector shows it but is disabled.
    m_groups->setEnabled(groups.size() > 1);
    m_subdivision->setInputs(subdivisionEntries(config), subdivisionShown(config));
    m_level->setInputs(levelEntries(), levelShown(config));
    // The level applies to the clicks between beats; with one click per beat there are none, and
    // the selector is disabled while still showing the stored level.
    m_level->setEnabled(config.clicksPerBeat() > 1);
}

QString RhythmControls::metreText(const AppConfig& config) {
    const std::string_view name = metreInfo(config.effectiveMetre()).name;
    // The name is a string_view, which need not end in a null character, so its length is passed
    // along.
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QString RhythmControls::groupsShown(const AppConfig& config) {
    return QString::fromStdString(groupsText(config.effectiveBeatGroups()));
}

QString RhythmControls::subdivisionShown(const AppConfig& config) {
    // What is heard: a stored triplet division in a /8 metre plays (and shows) as none.
    Subdivision heard = config.subdivision;
    if (config.clicksPerBeat() == 1) heard = Subdivision::none;
    // The enumerator's value is used as the index, so the values of Subdivision must follow the
    // order of kSubdivisionShown.
    return QString::fromLatin1(kSubdivisionShown[static_cast<std::size_t>(heard)]);
}

QString RhythmControls::levelShown(const AppConfig& config) {
    return QStringLiteral("%1 %").arg(config.subdivisionVol);
}

void RhythmControls::pickMetre(int index) {
    // metreEntries lists all of kAllMetres in order, so the index maps straight across. An index
    // outside the list is dropped without a signal.
    if (index < 0 || static_cast<std::size_t>(index) >= kAllMetres.size()) return;
    AppConfigChanges changes;
    changes.metre = kAllMetres[static_cast<std::size_t>(index)];
    emit changesProposed(changes);
}

void RhythmControls::pickGroups(int index) {
    const std::vector<BeatGroups>& choices = metreInfo(m_config.effectiveMetre()).groupChoices;
    if (index < 0 || static_cast<std::size_t>(index) >= choices.size()) return;
    AppConfigChanges changes;
    changes.beatGroups = choices[static_cast<std::size_t>(index)];
    emit changesProposed(changes);
}

void RhythmControls::pickSubdivision(int index) {
    const QStringList entries = subdivisionEntries(m_config);
    if (index < 0 || index >= entries.size()) return;
    for (std::size_t i = 0; i < kAllSubdivisions.size(); ++i) {
        // Labels link the shortened list to the full one: "1/8" matches slot 1 of
        // kSubdivisionShown, so slot 1 of kAllSubdivisions is proposed. The labels must therefore
        // stay distinct.
        if (entries[index] != QLatin1String(kSubdivisionShown[i])) continue;
        AppConfigChanges changes;
        changes.subdivision = kAllSubdivisions[i];
        emit changesProposed(changes);
        return;
    }
}

void RhythmControls::pickLevel(int index) {
    // Index 4 gives the minimum plus 40. The sum is done in 64 bits and a negative index is
    // rejected just below, before the level is used.
    const std::int64_t level = params::subdivisionLevel.wholeMinimum() + index * kLevelStep;
    if (index < 0 || !params::subdivisionLevel.containsWhole(level)) return;
    AppConfigChanges changes;
    changes.subdivisionVol = level;
    emit changesProposed(changes);
}

}  // namespace velmora
