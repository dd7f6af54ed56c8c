#pragma once

#include <QRgb>
#include <QVariantAnimation>
#include <QWidget>
#include <array>
#include <optional>

#include "widgets/kit/look_cache.h"

namespace velmora {

// The stage view's band of beat lamps, one per beat of the bar, as large as the band allows,
// centred, with a wider gap before each beat that opens a group. A lit lamp glows green when it
// is the accented first beat and amber otherwise. With the flash on, each new first beat lights
// the whole band brightly and lets it fade out, without holding up the UI thread; a new first
// beat starts it again. A new beat repaints only the lamps whose look changed. The band paints
// all of itself, so nothing behind it is repainted. UI thread.
class StageBeatLamps : public QWidget {
    Q_OBJECT
  public:
    struct Inputs {
        int beats = 4;             // lamps, 1..kMaxBeatsPerBar
        unsigned groupStarts = 0;  // bit b: beat b opens a group after the first
        std::optional<int> lit;    // the lit lamp, 0-based; none while stopped
        bool accent = false;
        bool flash = false;
        bool operator==(const Inputs&) const = default;
    };

    // How long the flash takes to fade out.
    static constexpr int kFlashMs = 200;

    explicit StageBeatLamps(QWidget* parent = nullptr);

    void setInputs(const Inputs& inputs);
    const Inputs& inputs() const { return m_inputs; }
    // Room kept free at the band's left and right ends.
    void setSideMargin(int margin);

    // The lamp's disc and the area its glow may cover, in this widget's coordinates.
    QRect lampRect(int index) const;
    QRect lampArea(int index) const;
    // The flash's current strength, 0 (none) to 1.
    qreal flashStrength() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    enum Look { off = 0, green = 1, amber = 2 };
    static Look lookFor(int index, const Inputs& inputs);

    struct RowGeometry {
        qreal diameter = 0;
        qreal spacing = 0;
        qreal groupGap = 0;
        qreal left = 0;
    };
    RowGeometry rowGeometry() const;
    int groupGapsBefore(int index) const;
    static void renderLook(QPainter& painter, Look look, const QSizeF& size, qreal room);
    // The looks hold a lamp of one diameter: a new size or row renders them again.
    void invalidateLooks();

    Inputs m_inputs;
    int m_sideMargin = 0;
    QVariantAnimation m_flash;
    std::array<LookCache, 3> m_looks;
};

}  // namespace velmora
