#pragma once

#include <QRgb>
#include <QWidget>
#include <array>
#include <optional>

#include "widgets/kit/look_cache.h"

namespace velmora {

// The row of beat lamps, one per beat of the bar, centred. A lit lamp glows green when it is
// the accented first beat and amber otherwise. A new beat repaints only the lamps whose look
// changed, from three cached looks. The row is tall enough to hold the glow, which fades out
// before its edges. UI thread.
class BeatLamps : public QWidget {
    Q_OBJECT
  public:
    // `lit`: index of the lit lamp, or none.
    BeatLamps(int count, std::optional<int> lit, bool accent, QWidget* parent = nullptr);

    void setInputs(int count, std::optional<int> lit, bool accent);
    int count() const { return m_count; }

    // The fill colour lamp `index` shows: off grey, green or amber.
    QRgb lampColor(int index) const;
    // The lamp's area including its glow, in widget coordinates.
    QRect lampArea(int index) const;
    // How often a lamp look has been rendered (diagnostics and tests).
    int renderCount() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int kDiameter = 14;
    static constexpr int kSpacing = 14;
    static constexpr int kHeight = 56;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    enum Look { off = 0, green = 1, amber = 2 };

    static Look lookFor(int index, std::optional<int> lit, bool accent);
    Look lookOf(int index) const;
    void renderLook(QPainter& painter, Look look, const QSizeF& size) const;

    int m_count;
    std::optional<int> m_lit;
    bool m_accent;
    std::array<LookCache, 3> m_looks;
};

}  // namespace velmora
