#pragma once

#include <QRgb>
#include <QString>
#include <QWidget>
#include <functional>

#include "widgets/kit/palette.h"

class QLabel;

namespace velmora {

class VerticalFader;

// One volume of the mixer: the caption in `color`, a vertical fader and the value in figures of
// equal width. Every fader movement is rounded to a whole number (halves away from zero) and
// reported to onChanged, also when it rounds to the value already shown. Shows `value` until the
// owner sets another. UI thread.
class ChannelStrip : public QWidget {
    Q_OBJECT
  public:
    static constexpr QRgb kDefaultColor = kit::kText;

    // `value` 0..100.
    ChannelStrip(const QString& label, int value, std::function<void(int)> onChanged,
                 QRgb color = kDefaultColor, QWidget* parent = nullptr);

    void setValue(int value);
    int value() const { return m_value; }

    VerticalFader* fader() const { return m_fader; }
    QString valueText() const;

  private:
    int m_value;
    std::function<void(int)> m_onChanged;
    QLabel* m_readout;
    VerticalFader* m_fader;
};

}  // namespace velmora
