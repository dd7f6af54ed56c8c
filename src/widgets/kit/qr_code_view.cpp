/*
 * Encodes a text into a square grid of dark and light modules and paints that grid in whole
 * pixels. setText() does the encoding once, and paintEvent() reads the result through dark(). A
 * grid side of 0 means there is nothing to draw, which is also the result when the build lacks
 * qrencode.
 */
#include "widgets/kit/qr_code_view.h"

#include <QPainter>

#ifdef VELMORA_HAS_QRENCODE
#include <qrencode.h>
#endif

namespace velmora {
namespace {
// Four modules of white on each side, as the standard asks.
constexpr int kQuietModules = 4;
}  // namespace

QrCodeView::QrCodeView(int side, QWidget* parent) : QWidget(parent) {
    setFixedSize(side, side);
}

void QrCodeView::setText(const QByteArray& text) {
    if (text == m_text) return;
    m_text = text;
    // Reset first, so a failed encoding (null result) leaves an empty grid, not the previous code.
    m_side = 0;
    m_dark.clear();
#ifdef VELMORA_HAS_QRENCODE
    if (!text.isEmpty()) {
        if (QRcode* code = QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M)) {
            m_side = code->width;
            m_dark.resize(static_cast<std::size_t>(m_side) * static_cast<std::size_t>(m_side));
            // Bit 0 of each qrencode byte marks a dark module; the other bits are ignored.
            for (std::size_t i = 0; i < m_dark.size(); ++i) m_dark[i] = (code->data[i] & 1) != 0;
            QRcode_free(code);
        }
    }
#endif
    update();
}

bool QrCodeView::dark(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_side || y >= m_side) return false;
    return m_dark[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_side) +
                  static_cast<std::size_t>(x)];
}

void QrCodeView::paintEvent(QPaintEvent*) {
    if (m_side == 0) return;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // Whole pixels per module, centred, so no module blurs into its neighbour.
    const int total = m_side + 2 * kQuietModules;
    // A 21-module code in a 200-pixel square: 29 modules with the margin, 6 pixels each, 174 in
    // all, so the first module starts at 13 + 24 = 37.
    const int module = std::max(1, std::min(width(), height()) / total);
    const int origin = (std::min(width(), height()) - module * total) / 2 + module * kQuietModules;
    for (int y = 0; y < m_side; ++y)
        for (int x = 0; x < m_side; ++x)
            if (dark(x, y))
                painter.fillRect(origin + x * module, origin + y * module, module, module,
                                 Qt::black);
}

}  // namespace velmora
