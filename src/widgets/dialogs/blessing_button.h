#pragma once

#include <QAbstractButton>

class QLabel;

namespace velmora {

// The blessing dialog's flat button. Primary: filled accent red with a white label. Secondary:
// dark with a muted label and a thin border. The label may hold emoji, drawn in colour. A click
// is reported by clicked(). UI thread only.
class BlessingButton : public QAbstractButton {
    Q_OBJECT
  public:
    static constexpr int kHeight = 44;

    BlessingButton(bool primary, const QString& label, QWidget* parent = nullptr);

    bool isPrimary() const { return m_primary; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    bool m_primary;
    bool m_hovered = false;
    QLabel* m_label;
};

}  // namespace velmora
