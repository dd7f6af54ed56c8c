#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

#include "widgets/kit/look_cache.h"

class QLineEdit;

namespace velmora {

// The metronome's tempo display: unlit "888" segments, the editable tempo in red with a red
// glow over them, and the caption "BPM" underneath. Every edit of the text is reported;
// a new tempo recreates the text field, which drops its edit state (keeping the keyboard focus
// if it had it, so typing can go on). The field takes the focus only when clicked, and gives it
// back to the screen's key holder on Enter or when the owner says the tempo is complete. A click
// that gives it the focus selects the whole tempo, so the digits typed next replace it; a drag
// keeps the stretch it selected. UI thread.
class TempoDisplay : public QWidget {
    Q_OBJECT
  public:
    explicit TempoDisplay(std::int64_t bpm, QWidget* parent = nullptr);

    void setBpm(std::int64_t bpm);
    // Shows the tempo held (dropping an unfinished edit) and hands the keyboard to the nearest
    // ancestor that takes it, so the stage keys work again.
    void finishEditing();
    std::int64_t bpm() const { return m_bpm; }
    QLineEdit* field() const { return m_field; }
    int renderCount() const { return m_look.renderCount(); }

    static constexpr int kAreaWidth = 110;
    static constexpr int kAreaHeight = 44;
    static constexpr int kCaptionHeight = 12;
    // Room beside the digits' area for their glow.
    static constexpr int kGlowRoom = 16;

    // The 110 x 44 area of the digits, centred in the widget.
    QRect areaRect() const;
    QSize sizeHint() const override;

  signals:
    // The text as the musician typed it. A receiver may set a new tempo from inside.
    void edited(const QString& text);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QLineEdit* makeField();
    void render(QPainter& painter) const;

    std::int64_t m_bpm;
    QLineEdit* m_field = nullptr;
    // Set by a focus-in from the mouse, taken by the release of that click.
    bool m_selectOnRelease = false;
    LookCache m_look;
};

}  // namespace velmora
