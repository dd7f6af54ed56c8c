#pragma once

#include <QWidget>

class QLabel;

namespace velmora {

class MiniArrowButton;
class RidiToggleRow;

// The pad's swells, one compact line under the keys: "SUBIDA" (the rise from silence) and
// "DESCIDA" (the fall to it), each in seconds with arrows that step it, and "NA TROCA", whether
// a key change swells too. A view of its inputs: a step or a tap proposes the new values to the
// owner, who sets them back. UI thread.
class PadSwellRow : public QWidget {
    Q_OBJECT
  public:
    // Seconds within the parameter table's range.
    struct Inputs {
        double fadeInSeconds;
        double fadeOutSeconds;
        bool swellOnChange = false;

        bool operator==(const Inputs&) const = default;
    };

    explicit PadSwellRow(const Inputs& inputs, QWidget* parent = nullptr);

    void setInputs(const Inputs& inputs);
    const Inputs& inputs() const { return m_inputs; }

    // One arrow tap from `seconds` (direction +1 or -1): quarter seconds up to 2 s, whole
    // seconds above, so both a short swell and a long one are a few taps away; kept in range.
    static double stepped(double seconds, int direction);
    // "0,35 s", "1,5 s", "12 s".
    static QString secondsText(double seconds);

    // The parts, for tests.
    MiniArrowButton* arrow(bool fadeIn, int direction) const;
    QLabel* valueLabel(bool fadeIn) const { return fadeIn ? m_fadeInValue : m_fadeOutValue; }
    RidiToggleRow* changeToggle() const { return m_onChange; }

  signals:
    void swellsProposed(const velmora::PadSwellRow::Inputs& inputs);

  private:
    void addControl(bool fadeIn, const QString& caption);
    void step(bool fadeIn, int direction);
    void updateParts();

    Inputs m_inputs;
    QLabel* m_fadeInValue = nullptr;
    QLabel* m_fadeOutValue = nullptr;
    MiniArrowButton* m_fadeInDown = nullptr;
    MiniArrowButton* m_fadeInUp = nullptr;
    MiniArrowButton* m_fadeOutDown = nullptr;
    MiniArrowButton* m_fadeOutUp = nullptr;
    RidiToggleRow* m_onChange = nullptr;
};

}  // namespace velmora
