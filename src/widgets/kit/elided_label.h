#pragma once

#include <QLabel>
#include <QString>

namespace velmora {

// One line of text that is cut with an ellipsis when its room is narrower than the text, never
// mid-character; the whole text is then its tooltip. It asks the layout for the whole text's
// width but accepts any. UI thread.
class ElidedLabel : public QLabel {
    Q_OBJECT
  public:
    explicit ElidedLabel(const QString& fullText, QWidget* parent = nullptr);

    QString fullText() const { return m_fullText; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void elide();

    QString m_fullText;
};

}  // namespace velmora
