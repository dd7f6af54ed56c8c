#pragma once

#include <QDate>
#include <QWidget>

namespace velmora {

// The About box: badge, title, tagline, version / developer / website / contact rows, the
// copyright line for the year of `today`, the licence the program is free software under, and
// "FECHAR", reported by closeChosen(). Rebuilt at each opening.
class AboutDialog : public QWidget {
    Q_OBJECT
  public:
    explicit AboutDialog(QDate today, QWidget* parent = nullptr);

    static constexpr int kWidth = 360;
    static QString copyrightLine(QDate today);
    // Plain text, one sentence a line: nothing here opens a browser.
    static QString licenceText();

  signals:
    void closeChosen();

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace velmora
