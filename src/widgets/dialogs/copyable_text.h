#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>
#include <optional>

#include "widgets/kit/symbol_icon.h"

namespace velmora {

// A rounded box showing one line of text (cut with an ellipsis when it does not fit), an
// optional symbol before it and a symbol after it. A click anywhere on it emits clicked(); what
// gets copied is the caller's business. UI thread only.
class CopyableText : public QWidget {
    Q_OBJECT
  public:
    struct Look {
        QFont font;
        QColor text;
        QColor fill;
        QColor border;
        qreal radius = 8;
        int height = 44;
        int horizontalPadding = 14;
        int symbolSide = 18;
        std::optional<Symbol> leading;  // drawn in `leadingColour` before the text
        QColor leadingColour;
        // Stretch across the available width (text left-aligned) instead of hugging the text.
        bool fillWidth = true;
    };

    CopyableText(const QString& text, Look look, QWidget* parent = nullptr);

    void setTrailingSymbol(Symbol symbol, QColor colour);
    Symbol trailingSymbol() const { return m_trailing; }
    QColor trailingColour() const { return m_trailingColour; }
    QString fullText() const { return m_text; }
    // The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    int fixedContentWidth() const;
    QRect textRect() const;

    QString m_text;
    Look m_look;
    Symbol m_trailing = Symbol::copy;
    QColor m_trailingColour;
    bool m_pressed = false;
};

}  // namespace velmora
