#pragma once

#include <QWidget>

namespace velmora {

// A dark recessed well (the panel's tempo box) that holds other controls. UI thread.
class WellFrame : public QWidget {
    Q_OBJECT
  public:
    explicit WellFrame(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace velmora
