#pragma once

#include <QString>
#include <QWidget>

#include "widgets/kit/look_cache.h"

namespace velmora {

// A raised module of the stage rack: a dark frame with a red title strip and one panel (the
// body) filling the rest. The owner gives the module a bounded height; the body is stretched to
// the module's width and the height below the strip. UI thread.
class EquipmentModule : public QWidget {
    Q_OBJECT
  public:
    // `title` is shown exactly as passed. The module takes ownership of `body`.
    EquipmentModule(const QString& title, QWidget* body, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const { return m_title; }
    QWidget* body() const { return m_body; }

    // Logical pixels.
    static constexpr int kTitleStripHeight = 30;
    static constexpr int kBodyMargin = 12;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void renderFrame(QPainter& painter) const;

    QString m_title;
    QWidget* m_body;
    LookCache m_look;
};

}  // namespace velmora
