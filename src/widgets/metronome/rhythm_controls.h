#pragma once

#include <QWidget>

#include "models/app_config.h"

namespace velmora {

class WellSelector;

// The metre beyond the 6/8 key, its beat groups, and the division of each beat with its level:
// two lines in the metronome column, "METRE" with the metre and its grouping, "SUBDIV" with the
// division and the level of its clicks. A view of the configuration it is given; every pick goes
// to the owner as the changes it makes. UI thread.
class RhythmControls : public QWidget {
    Q_OBJECT
  public:
    explicit RhythmControls(const AppConfig& config, QWidget* parent = nullptr);

    void setConfig(const AppConfig& config);

    WellSelector* metreSelector() const { return m_metre; }
    WellSelector* groupSelector() const { return m_groups; }
    WellSelector* subdivisionSelector() const { return m_subdivision; }
    WellSelector* levelSelector() const { return m_level; }

    // What the selectors show for a configuration.
    static QString metreText(const AppConfig& config);
    static QString groupsShown(const AppConfig& config);
    static QString subdivisionShown(const AppConfig& config);
    static QString levelShown(const AppConfig& config);

  signals:
    void changesProposed(const AppConfigChanges& changes);

  private:
    void pickMetre(int index);
    void pickGroups(int index);
    void pickSubdivision(int index);
    void pickLevel(int index);

    AppConfig m_config;
    WellSelector* m_metre;
    WellSelector* m_groups;
    WellSelector* m_subdivision;
    WellSelector* m_level;
};

}  // namespace velmora
