#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "models/metre.h"
#include "models/song_section.h"

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace velmora {

class MapTextBox;
class RidiToggleRow;
class SectionFields;

// A song's map of sections, edited in a dialog: a compact list of the sections (name, bars and
// metre, tempo) with add, remove and move up or down, the fields of the chosen section below it,
// and the whole map's length ("Duração 3:42") above. "Colar mapa" turns the list into the map's
// tempo-map text, to copy or to replace by a pasted map. No sections: the song has no map.
// Every change is reported by sectionsChanged(); sections() reads the map. UI thread.
class MapEditor : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 340;

    // Where a first section starts when the map is empty: the song's own tempo and metre.
    struct Start {
        std::int64_t bpm = 120;
        Metre metre = Metre::fourFour;
        BeatGroups beatGroups;
        // "Guia falado": the song's spoken guide, as the song has it.
        bool spokenGuide = false;
    };

    MapEditor(std::vector<SongSection> sections, Start start, QWidget* parent = nullptr);

    const std::vector<SongSection>& sections() const { return m_sections; }
    bool spokenGuide() const { return m_spokenGuide; }
    RidiToggleRow* guideRow() const { return m_guide; }
    // "Duração 3:42", or "Sem mapa" without sections.
    QString lengthText() const;

    QListWidget* sectionList() const { return m_list; }
    SectionFields* fields() const { return m_fields; }
    MapTextBox* textBox() const { return m_textBox; }
    bool showsText() const;

  signals:
    void sectionsChanged();

  private:
    int chosen() const;
    void choose(int row);
    void addSection();
    void removeSection();
    void moveSection(int by);
    void takeEdit();
    void takeMap(const std::vector<SongSection>& sections);
    // The list, the length and the buttons from m_sections, `row` chosen.
    void refresh(int row);
    void changed();

    std::vector<SongSection> m_sections;
    Start m_start;
    QLabel* m_length;
    QStackedWidget* m_pages;
    QListWidget* m_list;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_up;
    QPushButton* m_down;
    SectionFields* m_fields;
    MapTextBox* m_textBox;
    RidiToggleRow* m_guide;
    bool m_spokenGuide = false;
    bool m_refreshing = false;
};

}  // namespace velmora
