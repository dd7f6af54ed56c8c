#pragma once

#include <QByteArray>
#include <QWidget>
#include <vector>

namespace velmora {

// A QR code of a text, drawn crisp at any size: dark modules on white with the quiet zone a
// phone's camera needs around them. Empty text (or a text too long to encode) draws nothing.
// UI thread.
class QrCodeView : public QWidget {
    Q_OBJECT
  public:
    explicit QrCodeView(int side, QWidget* parent = nullptr);

    void setText(const QByteArray& text);
    const QByteArray& text() const { return m_text; }
    // Modules per side; 0 when nothing is encoded.
    int modules() const { return m_side; }
    bool dark(int x, int y) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QByteArray m_text;
    int m_side = 0;
    std::vector<bool> m_dark;  // row by row
};

}  // namespace velmora
