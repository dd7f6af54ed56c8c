#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

namespace velmora {

// Line symbols drawn with the painter, so they look the same whatever fonts are installed.
enum class Symbol { heart, envelope, copy, check };

// One symbol in a square of `side` pixels, optionally on a round badge. UI thread only.
class SymbolIcon : public QWidget {
    Q_OBJECT
  public:
    SymbolIcon(Symbol symbol, QColor colour, int side, QWidget* parent = nullptr);

    // A filled circle of `fill` with a thin `ring` behind the symbol; the symbol shrinks to fit.
    void setBadge(QColor fill, QColor ring);
    void setSymbol(Symbol symbol, QColor colour);
    Symbol symbol() const { return m_symbol; }
    QColor colour() const { return m_colour; }

    QSize sizeHint() const override { return {m_side, m_side}; }

    // Draws `symbol` inside `box` (any size; strokes scale with it).
    static void paint(QPainter& painter, Symbol symbol, const QRectF& box, const QColor& colour);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Symbol m_symbol;
    QColor m_colour;
    int m_side;
    bool m_hasBadge = false;
    QColor m_badgeFill;
    QColor m_badgeRing;
};

}  // namespace velmora
