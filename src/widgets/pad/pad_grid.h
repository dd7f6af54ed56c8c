#pragma once

#include <QWidget>
#include <vector>

namespace velmora {

class RidiPad;

// Lays the pads out four to a row, 6 apart, each 1.2 times as wide as it is high and as wide
// as the columns allow; its height follows from its width, so a scroll area around it scrolls
// when the rows do not fit. A margin keeps the pads' glows inside the scroll area. UI thread.
class PadGrid : public QWidget {
    Q_OBJECT
  public:
    explicit PadGrid(QWidget* parent = nullptr);

    // The grid takes ownership of the pads and shows them in this order.
    void setPads(std::vector<RidiPad*> pads);
    const std::vector<RidiPad*>& pads() const { return m_pads; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kColumns = 4;
    static constexpr int kGap = 6;
    static constexpr double kAspect = 1.2;
    static constexpr int kMargin = 6;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void layoutPads();
    double padWidthFor(int width) const;

    std::vector<RidiPad*> m_pads;
};

}  // namespace velmora
