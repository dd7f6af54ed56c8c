#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>
#include <optional>

namespace velmora {

// A thin horizontal progress bar: a filled fraction, or, while the amount is unknown, a
// segment sweeping across the track. UI thread only.
class LinearProgressBar : public QWidget {
    Q_OBJECT
  public:
    explicit LinearProgressBar(QColor color, QWidget* parent = nullptr);

    // A fraction from 0 to 1 (clamped), or nullopt for the indefinite sweep.
    void setFraction(std::optional<double> fraction);
    std::optional<double> fraction() const { return m_fraction; }
    bool isIndefinite() const { return !m_fraction.has_value(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void updateAnimation();

    QColor m_color;
    std::optional<double> m_fraction;
    QTimer m_sweepTimer;
    double m_sweepPhase = 0;  // 0 to 1, one pass of the segment across the track
};

}  // namespace velmora
