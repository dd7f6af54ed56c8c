#pragma once

#include <QWidget>

#include "models/song_section.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace velmora {

// The fields of one section of a song's map, in the dialogs' style: "NOME" (an editable list of
// the usual section names, at most SongSection::kMaxNameLength characters), then "COMPASSOS",
// "MÉTRICA" and "GRUPOS" (the metre's groupings; fixed where it has one), then "BPM",
// "BPM FINAL" ("—": the tempo stays) and "VAMP". showSection() fills them without reporting;
// every change the musician makes is reported by edited(), and section() reads them back.
// UI thread.
class SectionFields : public QWidget {
    Q_OBJECT
  public:
    explicit SectionFields(QWidget* parent = nullptr);

    void showSection(const SongSection& section);
    SongSection section() const;

    QComboBox* nameBox() const { return m_name; }
    QSpinBox* barsField() const { return m_bars; }
    QComboBox* metreList() const { return m_metre; }
    QComboBox* groupsList() const { return m_groups; }
    QSpinBox* bpmField() const { return m_bpm; }
    QSpinBox* bpmEndField() const { return m_bpmEnd; }
    QCheckBox* vampBox() const { return m_vamp; }

  signals:
    void edited();

  private:
    // The metre's groupings, `current` chosen; groups the choices lack (read from a pasted
    // accent pattern) are listed too, so they survive an edit of another field.
    void listGroups(Metre metre, const BeatGroups& current);
    void report();

    QComboBox* m_name;
    QSpinBox* m_bars;
    QComboBox* m_metre;
    QComboBox* m_groups;
    QSpinBox* m_bpm;
    QSpinBox* m_bpmEnd;
    QCheckBox* m_vamp;
    std::vector<BeatGroups> m_groupChoices;  // as m_groups lists them
    bool m_showing = false;
};

}  // namespace velmora
