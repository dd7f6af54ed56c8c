#pragma once

#include <QWidget>

namespace velmora {

// The thin-bordered box the mixer's filter, output-channel and device sections sit in.
class SectionFrame : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kPadding = 8;

    explicit SectionFrame(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace velmora
