#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "models/output_channel.h"

namespace velmora {

// A caption over the channels the device offers, three equal segments a row: on a stereo device
// "L+R", "CH 1", "CH 2"; on a larger one a row per output pair ("1+2", "CH 1", "CH 2", then
// "3+4", "CH 3", "CH 4", ...). The segment where `value` is heard is marked in red: a channel
// the device lacks marks the first pair. A click on a segment reports its channel, the marked
// one included. It shows `value` until the owner sets another. Never takes the keyboard focus.
// UI thread.
class ChannelSelector : public QWidget {
    Q_OBJECT
  public:
    ChannelSelector(QString label, OutputChannel value, QWidget* parent = nullptr);

    void setValue(OutputChannel value);
    OutputChannel value() const { return m_value; }
    // Outputs of the device playing, 2 by default.
    void setOutputCount(int outputCount);
    const std::vector<OutputChannel>& choices() const { return m_choices; }

    // Where the segment of `channel` is drawn, in widget coordinates; empty when the device
    // does not offer it.
    QRect segmentRect(OutputChannel channel) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    // A receiver may rebuild the panel from inside.
    void chosen(OutputChannel channel);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    int segmentAt(const QPoint& point) const;
    int rowCount() const;
    int segmentHeight() const;

    QString m_label;
    OutputChannel m_value;
    int m_pressedSegment = -1;
    int m_outputCount = 2;
    std::vector<OutputChannel> m_choices;
};

}  // namespace velmora
