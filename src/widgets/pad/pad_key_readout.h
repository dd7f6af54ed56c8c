#pragma once

#include <QString>
#include <QWidget>

#include "widgets/kit/look_cache.h"

namespace velmora {

// Dark box showing the sounding key in large red figures with a red glow, or "--". Cached:
// drawn again only when the text or the size changes. UI thread.
class PadKeyReadout : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
  public:
    explicit PadKeyReadout(const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    int renderCount() const { return m_look.renderCount(); }

    static constexpr int kWidth = 88;
    static constexpr int kHeight = 40;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void render(QPainter& painter) const;

    QString m_text;
    LookCache m_look;
};

}  // namespace velmora
