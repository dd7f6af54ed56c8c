#pragma once

#include <QWidget>

class QVBoxLayout;

namespace velmora {

// The framed box of the small dialogs over the main screen: a fixed width, the module fill in a
// thin round-cornered border, and a padded column that opens with the title in the accent red.
// Subclasses add their content below the title in column(). UI thread.
class DialogFrame : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kPadding = 22;
    static constexpr int kSpacing = 14;
    static constexpr qreal kCornerRadius = 10;

  protected:
    // `width` in logical pixels.
    DialogFrame(const QString& title, int width, QWidget* parent);

    QVBoxLayout* column() const { return m_column; }

    void paintEvent(QPaintEvent* event) override;

  private:
    QVBoxLayout* m_column;
};

}  // namespace velmora
