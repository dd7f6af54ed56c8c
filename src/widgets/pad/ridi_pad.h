#pragma once

#include <QRgb>
#include <QString>

#include "widgets/kit/dual_look_widget.h"

namespace velmora {

class GlowEffect;

// One key pad of the pad panel: a grey tile with its key's name, or, while its key sounds
// (`active`), a tile in the colour of its position with a glow. The look follows the input,
// changing over 80 ms; the whole tile takes taps, which are only reported. UI thread.
class RidiPad : public DualLookWidget {
    Q_OBJECT
    // Lit is what a checked toggle is to assistive tools.
    Q_PROPERTY(bool checked READ active)
  public:
    // `index`: position of the key in the catalogue, from 0; chooses the colour.
    RidiPad(const QString& label, bool active, int index, QWidget* parent = nullptr);

    void setInputs(const QString& label, bool active, int index);
    void setActive(bool active) { setOn(active); }
    bool active() const { return isOn(); }
    QString label() const { return m_label; }
    int index() const { return m_index; }

    // The colour of position `index`: twelve colours around the circle of keys, repeating.
    static QRgb colorFor(int index);

    static constexpr int kTransitionMs = 80;

  protected:
    void renderLook(QPainter& painter, bool on) override;
    void lookProgressChanged(qreal progress) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void updateLayers();

    QString m_label;
    int m_index;
    GlowEffect* m_glow;
};

}  // namespace velmora
