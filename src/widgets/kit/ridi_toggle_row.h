#pragma once

#include <QString>
#include <QWidget>

#include "widgets/kit/look_cache.h"
#include "widgets/kit/ridi_led_painter.h"

namespace velmora {

class RidiPushButton;

// One line across the available width: a green LED and a caption at the left, a push key at
// the right end. Only the key reacts: a tap reports the negation of `value` by toggled(); the
// row shows the new state when its owner sets it. UI thread.
class RidiToggleRow : public QWidget {
    Q_OBJECT
  public:
    RidiToggleRow(const QString& label, bool value, QWidget* parent = nullptr);

    void setInputs(const QString& label, bool value);
    void setValue(bool value) { setInputs(m_label, value); }
    bool value() const { return m_value; }
    QString label() const { return m_label; }

    RidiPushButton* key() const { return m_key; }
    const RidiLedPainter& led() const { return m_led; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kLedSide = 8;

  signals:
    void toggled(bool value);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void renderCaption(QPainter& painter);

    QString m_label;
    bool m_value;
    RidiLedPainter m_led;
    RidiPushButton* m_key = nullptr;
    LookCache m_look;
};

}  // namespace velmora
