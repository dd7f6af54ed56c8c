#pragma once

#include <QRgb>
#include <QString>
#include <QWidget>

#include "widgets/kit/look_cache.h"

namespace velmora {

class RidiPushButton;

// A centred column: caption, push key, and a state word under the key coloured by `value`
// (`color` at 70 % when on, muted when off). A tap of the key is reported by tapped(); the owner
// flips the state and sets it back here. UI thread.
class RidiToggleSmall : public QWidget {
    Q_OBJECT
  public:
    RidiToggleSmall(const QString& label, const QString& stateText, bool value, QRgb color,
                    QWidget* parent = nullptr);

    void setInputs(const QString& label, const QString& stateText, bool value, QRgb color);
    bool value() const { return m_value; }
    QString stateText() const { return m_stateText; }
    RidiPushButton* key() const { return m_key; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  signals:
    void tapped();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void renderTexts(QPainter& painter);

    QString m_label;
    QString m_stateText;
    bool m_value;
    QRgb m_color;
    RidiPushButton* m_key;
    LookCache m_look;
};

}  // namespace velmora
