#pragma once

#include <QColor>
#include <QWidget>

namespace velmora {

// A round indicator lamp: `onColor` with a soft halo when lit, dark grey when not. The widget
// is larger than the lamp by the halo's reach so the halo is not clipped.
class StatusLamp : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kDiameter = 8;

    StatusLamp(QColor onColor, bool lit, QWidget* parent = nullptr);

    bool isLit() const { return m_lit; }
    void setOnColor(QColor onColor) {
        m_onColor = onColor;
        update();
    }
    QColor shownColor() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor m_onColor;
    bool m_lit;
};

}  // namespace velmora
