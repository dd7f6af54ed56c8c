#pragma once

#include <optional>

#include "models/transition_options.h"
#include "widgets/kit/dialog_frame.h"

namespace velmora {

class RidiToggleRow;

// "AJUSTES": the options a musician sets once for a rig rather than per song, opened from the
// main screen's header: how a recall changes over ("Troca no tempo 1", "Pad contínuo"), the
// count-in, the tempo shared with other devices (when the build has it), and the stage view's
// downbeat flash. A view of its inputs: each key sends the option it switched, and the owner
// calls setInputs with what it then holds. UI thread.
class SettingsDialog : public DialogFrame {
    Q_OBJECT
  public:
    static constexpr int kWidth = 380;

    // The shared tempo with other devices.
    struct LinkInputs {
        bool on = false;
        int peers = 0;
        bool startStop = false;  // START and STOP shared too
        bool operator==(const LinkInputs&) const = default;
    };
    struct Inputs {
        TransitionOptions transitions;
        std::optional<LinkInputs> link;  // absent when this build has no Link
        bool stageFlash = false;
        bool operator==(const Inputs&) const = default;
    };

    explicit SettingsDialog(const Inputs& inputs, QWidget* parent = nullptr);
    void setInputs(const Inputs& inputs);
    const Inputs& inputs() const { return m_inputs; }

    // "LINK", and the peers once there are any: "LINK · 2".
    static QString linkLabel(const LinkInputs& link);

    RidiToggleRow* downbeatRow() const { return m_downbeat; }
    RidiToggleRow* keepPadRow() const { return m_keepPad; }
    RidiToggleRow* countInRow() const { return m_countIn; }
    RidiToggleRow* linkRow() const { return m_link; }
    RidiToggleRow* linkStartStopRow() const { return m_linkStartStop; }
    RidiToggleRow* stageFlashRow() const { return m_stageFlash; }

  signals:
    // The transition options with the one the musician switched.
    void transitionsProposed(const TransitionOptions& options);
    void linkToggled(bool on);
    void linkStartStopToggled(bool on);
    void stageFlashToggled(bool on);
    void closeChosen();

  private:
    RidiToggleRow* transitionRow(const QString& label, bool TransitionOptions::*option);

    Inputs m_inputs;
    RidiToggleRow* m_downbeat;
    RidiToggleRow* m_keepPad;
    RidiToggleRow* m_countIn;
    RidiToggleRow* m_link;
    RidiToggleRow* m_linkStartStop;
    RidiToggleRow* m_stageFlash;
};

}  // namespace velmora
