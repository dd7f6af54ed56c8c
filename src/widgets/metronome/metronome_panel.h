#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>

#include "models/app_config.h"

class QLineEdit;

namespace velmora {

class BeatLamps;
class RidiActionButton;
class RidiButton;
class RidiStartStopButton;
class RidiToggleRow;
class RhythmControls;
class TempoDisplay;
class WellSelector;

// The left column of the main screen: tempo display with steps, typing and tap tempo, the beat
// lamps, start/stop, the click sound, the metre with its groups and the beat's division, 6/8 and
// accent: what a musician reads and changes per song. A view of its inputs: every change goes
// to the owner as a configuration with one field changed, and for the tempo a second call
// (commit or tapped tempo) always follows. The panel's own state is the tap series.
// UI thread.
class MetronomePanel : public QWidget {
    Q_OBJECT
  public:
    struct Inputs {
        AppConfig config;                // reads bpm, the metre, accent, metroSound, subdivision
        bool running = false;            // the metronome runs
        std::optional<int> currentBeat;  // position in the bar of the last beat, from 0
        // The beats of the bar heard, where a song's click map gives them (its section's
        // metre); none: the configuration's metre.
        std::optional<int> beatsHeard;
    };

    explicit MetronomePanel(Inputs inputs, QWidget* parent = nullptr);

    // Rebuild with new inputs. Only the parts whose inputs changed are touched: a new beat
    // repaints the lamps and nothing else.
    void setInputs(const Inputs& inputs);
    const Inputs& inputs() const { return m_inputs; }

    // The parts, for the owner's layout and for tests.
    QLineEdit* tempoField() const;
    TempoDisplay* tempoDisplay() const { return m_display; }
    RidiButton* minusKey() const { return m_minus; }
    RidiButton* plusKey() const { return m_plus; }
    RidiActionButton* tapKey() const { return m_tap; }
    BeatLamps* beatLamps() const { return m_lamps; }
    RidiStartStopButton* startStopKey() const { return m_startStop; }
    WellSelector* soundSelector() const { return m_sound; }
    RidiToggleRow* metreRow() const { return m_metre; }
    RhythmControls* rhythmControls() const { return m_rhythm; }
    RidiToggleRow* accentRow() const { return m_accent; }

  signals:
    // The configuration with the one field the musician changed.
    void configProposed(const AppConfig& config);
    // Follows configProposed for a tempo stepped or typed.
    void tempoCommitted();
    void startStopPressed();
    // The TAP key went down; the stage derives the tempo from the presses.
    void tapPressed();

  private:
    void stepTempo(std::int64_t delta);
    void typedTempo(const QString& text);
    void proposeTempo(std::int64_t bpm);
    void pickSound(int index);
    void propose(const AppConfigChanges& changes);
    int lampCount() const;
    std::optional<int> litLamp() const;
    QString soundText() const;

    Inputs m_inputs;
    TempoDisplay* m_display;
    RidiButton* m_minus;
    RidiButton* m_plus;
    RidiActionButton* m_tap;
    BeatLamps* m_lamps;
    RidiStartStopButton* m_startStop;
    WellSelector* m_sound;
    RhythmControls* m_rhythm;
    RidiToggleRow* m_metre;
    RidiToggleRow* m_accent;
};

}  // namespace velmora
