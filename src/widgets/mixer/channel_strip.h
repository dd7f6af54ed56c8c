#pragma once

#include <QRgb>
#include <QString>
#include <QWidget>

#include "models/parameter_table.h"
#include "widgets/kit/palette.h"

class QLabel;

namespace velmora {

class VerticalFader;

// One volume of the mixer: the caption in `color`, a vertical fader spanning the level's range
// (parameter table) and the value in figures of equal width. Every fader movement is rounded to
// a whole number (halves away from zero) and reported by valueMoved(), also when it rounds to the
// value already shown. Shows `value` until the owner sets another. UI thread.
class ChannelStrip : public QWidget {
    Q_OBJECT
  public:
    static constexpr QRgb kDefaultColor = kit::kText;

    // `value` within `level`'s range, in its unit (percent).
    ChannelStrip(const QString& label, const Parameter& level, int value,
                 QRgb color = kDefaultColor, QWidget* parent = nullptr);

    void setValue(int value);
    int value() const { return m_value; }

    VerticalFader* fader() const { return m_fader; }
    QString valueText() const;

  signals:
    void valueMoved(int value);

  private:
    double positionOf(int value) const;
    int valueAt(double position) const;

    const Parameter& m_level;
    int m_value;
    QLabel* m_readout;
    VerticalFader* m_fader;
};

}  // namespace velmora
