#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "models/output_channel.h"

namespace velmora {

// A caption over three equal segments "L+R", "CH 1", "CH 2"; the segment of `value` is marked
// in red. A click on a segment reports its channel, the marked one included. It shows `value`
// until the owner sets another. Never takes the keyboard focus. UI thread.
class ChannelSelector : public QWidget {
    Q_OBJECT
  public:
    ChannelSelector(QString label, OutputChannel value,
                    std::function<void(OutputChannel)> onChanged, QWidget* parent = nullptr);

    void setValue(OutputChannel value);
    OutputChannel value() const { return m_value; }

    // Where the segment of `channel` is drawn, in widget coordinates.
    QRect segmentRect(OutputChannel channel) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    int segmentAt(const QPoint& point) const;

    QString m_label;
    OutputChannel m_value;
    std::function<void(OutputChannel)> m_onChanged;
    int m_pressedSegment = -1;
};

}  // namespace velmora
