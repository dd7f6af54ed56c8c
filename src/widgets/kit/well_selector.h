#pragma once

#include <QComboBox>
#include <QStringList>

namespace velmora {

// A drop-down selector in a dark well, text in the monospace face. A view of its inputs: it
// shows `currentText` (even one that is not among the entries) and reports a pick by picked();
// what it shows changes only when the owner sets new inputs. It takes no keyboard
// focus and ignores the wheel, so the stage keys keep working and nothing changes by accident.
// UI thread.
class WellSelector : public QComboBox {
    Q_OBJECT
  public:
    WellSelector(const QStringList& entries, const QString& currentText, QWidget* parent = nullptr);

    void setInputs(const QStringList& entries, const QString& currentText);
    QString shownText() const { return m_currentText; }
    QStringList entries() const { return m_entries; }

    // Picks entry `index` as a user would from the opened list.
    void pick(int index);

  signals:
    // A receiver may set new inputs from inside.
    void picked(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void syncCurrentIndex();

    QStringList m_entries;
    QString m_currentText;
};

}  // namespace velmora
