#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "models/note.h"
#include "models/parameter_table.h"
#include "widgets/pad/pad_swell_row.h"

class QBoxLayout;
class QLabel;
class QScrollArea;

namespace velmora {

class PadGrid;
class PadKeyReadout;
class RidiActionButton;
class RidiPad;
class WellSelector;

// The centre of the main screen: the timbre (pad folder) selector, the readout of the sounding
// key and one pad per key of the catalogue, plus, while the sound library is missing, a warning
// with a key that asks for the download. A view of its inputs: taps and picks go to the owner,
// who rebuilds the panel with new inputs.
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
        // The song's pad swells (SUBIDA, DESCIDA, NA TROCA).
        PadSwellRow::Inputs swells{params::padFadeIn.defaultValue, params::padFadeOut.defaultValue,
                                   false};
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
    RidiActionButton* downloadButton() const { return m_downloadButton; }
    RidiActionButton* importButton() const { return m_importButton; }
    PadSwellRow* swellRow() const { return m_swellRow; }

    static const QString& warningText();
    static const QString& downloadLabel();
    static const QString& importLabel();
    static constexpr int kHeaderGap = 10;
    static constexpr int kHeaderHeight = 40;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  signals:
    void padFolderChosen(const std::string& folder);
    void noteTapped(const Note& note);
    // "Baixar sons" was tapped: the owner opens the download.
    void downloadRequested();
    // "IMPORTAR PADS" was tapped: the owner opens the pad-pack import.
    void importRequested();
    // A step or a tap of the swell row: the owner stores the values with the song.
    void swellsProposed(const velmora::PadSwellRow::Inputs& swells);

  private:
    void rebuildPads();
    void placeDownloadKey();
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
    QBoxLayout* m_warningRow;
    QBoxLayout* m_keyRow;
    QLabel* m_warningDot;
    QLabel* m_warningText;
    RidiActionButton* m_downloadButton;
    RidiActionButton* m_importButton;
    PadSwellRow* m_swellRow;
};

}  // namespace velmora
