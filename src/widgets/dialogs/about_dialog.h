#pragma once

#include <QDate>
#include <QWidget>
#include <functional>

namespace velmora {

// The About box: badge, title, tagline, version / developer / website / contact rows, the
// copyright line for the year of `today`, and "FECHAR". Rebuilt at each opening.
class AboutDialog : public QWidget {
    Q_OBJECT
  public:
    AboutDialog(QDate today, std::function<void()> onClose, QWidget* parent = nullptr);

    static constexpr int kWidth = 360;
    static QString copyrightLine(QDate today);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace velmora
