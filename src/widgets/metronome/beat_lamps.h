#pragma once

#include <QRgb>
#include <QWidget>
#include <array>
#include <optional>

#include "widgets/kit/look_cache.h"

namespace velmora {

// The row of beat lamps, one per beat of the bar (up to 12), centred, with a wider gap before
// each beat that opens a group. A lit lamp glows green when it is the accented first beat and
// amber otherwise. The lamps move closer together when the row would not fit its width. A new beat
// repaints only the lamps whose look changed, from three cached looks. The row is tall enough to
// hold the glow, which fades out before its edges. UI thread.
class BeatLamps : public QWidget {
    Q_OBJECT
  public:
    // `lit`: index of the lit lamp, or none. `groupStarts`: bit b set when beat b opens a group
    // after the first.
    BeatLamps(int count, std::optional<int> lit, bool accent, unsigned groupStarts = 0,
              QWidget* parent = nullptr);

    void setInputs(int count, std::optional<int> lit, bool accent, unsigned groupStarts = 0);
    int count() const { return m_count; }
    unsigned groupStarts() const { return m_groupStarts; }

    // The fill colour lamp `index` shows: off grey, green or amber.
    QRgb lampColor(int index) const;
    // The lamp's area including its glow, in widget coordinates.
    QRect lampArea(int index) const;
    // How often a lamp look has been rendered (diagnostics and tests).
    int renderCount() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kDiameter = 14;
    static constexpr int kSpacing = 14;
    static constexpr int kMinSpacing = 2;
    static constexpr int kGroupGap = 10;
    static constexpr int kHeight = 56;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    enum Look { off = 0, green = 1, amber = 2 };

    static Look lookFor(int index, std::optional<int> lit, bool accent);
    Look lookOf(int index) const;
    void renderLook(QPainter& painter, Look look, const QSizeF& size) const;
    bool opensGroup(int index) const;
    int groupGapsBefore(int index) const;
    int rowWidth(int spacing) const;
    int fittedSpacing() const;

    int m_count;
    unsigned m_groupStarts;
    std::optional<int> m_lit;
    bool m_accent;
    std::array<LookCache, 3> m_looks;
};

}  // namespace velmora
