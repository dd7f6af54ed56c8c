#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <chrono>

#include "widgets/dialogs/one_shot_scheduler.h"

namespace velmora {

// A short message in a bar across the bottom of a window that goes away by itself. At most one
// is shown per window: a newer notice replaces the one still showing. UI thread only.
class TransientNotice : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kHeight = 48;

    // Shows `text` in white on `background` at the bottom of `host` for `duration`.
    static TransientNotice* show(QWidget* host, const QString& text, QColor background,
                                 std::chrono::milliseconds duration,
                                 const OneShotScheduler& scheduler = realTimeScheduler());

    QString text() const { return m_text; }
    QColor background() const { return m_background; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    TransientNotice(QWidget* host, QString text, QColor background);
    void followHost();

    QString m_text;
    QColor m_background;
};

}  // namespace velmora
