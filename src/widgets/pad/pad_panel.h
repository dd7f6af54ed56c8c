#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "models/note.h"

class QBoxLayout;
class QLabel;
class QScrollArea;

namespace velmora {

class PadGrid;
class PadKeyReadout;
class RidiPad;
class WellSelector;

// The centre of the main screen: the timbre (pad folder) selector, the readout of the sounding
// key and one pad per key of the catalogue, plus a warning when the sound library is missing.
// A view of its inputs: taps and picks go to the owner, who rebuilds the panel with new inputs.
// UI thread.
class PadPanel : public QWidget {
    Q_OBJECT
  public:
    struct Inputs {
        std::vector<Note> notes;                       // catalogue order
        std::vector<std::string> padFolders;           // catalogue order
        std::optional<std::string> selectedPadFolder;  // the configuration's pad folder
        std::optional<std::string> activeNoteId;       // the key the pad player holds
        bool soundsMissing = false;  // the catalogue fell back to its built-in list
    };

    explicit PadPanel(Inputs inputs, QWidget* parent = nullptr);

    // Rebuild with new inputs; only what changed is touched.
    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return m_inputs; }

    // The parts, for the owner's layout checks and for tests. No selector without folders.
    WellSelector* folderSelector() const { return m_selector; }
    PadKeyReadout* keyReadout() const { return m_readout; }
    const std::vector<RidiPad*>& pads() const;
    QScrollArea* padScroller() const { return m_scroller; }
    QWidget* warningLine() const { return m_warning; }

    static const QString& warningText();
    static constexpr int kHeaderGap = 10;
    static constexpr int kHeaderHeight = 40;

  signals:
    void padFolderChosen(const std::string& folder);
    void noteTapped(const Note& note);

  private:
    void rebuildPads();
    void updatePadStates();
    void updateSelector();
    QString readoutText() const;
    void tapNote(std::size_t index);
    void pickFolder(int index);

    Inputs m_inputs;
    QBoxLayout* m_header;
    WellSelector* m_selector = nullptr;
    PadKeyReadout* m_readout;
    PadGrid* m_grid;
    QScrollArea* m_scroller;
    QWidget* m_warning;
};

}  // namespace velmora
