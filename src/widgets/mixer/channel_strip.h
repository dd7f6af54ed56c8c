#pragma once

#include <QRgb>
#include <QString>
#include <QWidget>

#include "widgets/kit/palette.h"

class QLabel;

namespace velmora {

class VerticalFader;

// One volume of the mixer: the caption in `color`, a vertical fader and the value in figures of
// equal width. Every fader movement is rounded to a whole number (halves away from zero) and
// reported by valueMoved(), also when it rounds to the value already shown. Shows `value` until the
// owner sets another. UI thread.
class ChannelStrip : public QWidget {
    Q_OBJECT
  public:
    static constexpr QRgb kDefaultColor = kit::kText;

    // `value` 0..100.
    ChannelStrip(const QString& label, int value, QRgb color = kDefaultColor,
                 QWidget* parent = nullptr);

    void setValue(int value);
    int value() const { return m_value; }

    VerticalFader* fader() const { return m_fader; }
    QString valueText() const;

  signals:
    void valueMoved(int value);

  private:
    int m_value;
    QLabel* m_readout;
    VerticalFader* m_fader;
};

}  // namespace velmora
