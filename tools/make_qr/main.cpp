// make_qr TEXT OUTPUT.png: writes TEXT as a black-on-white QR code with the standard quiet zone.
#include <qrencode.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>
#include <cstdio>
#include <memory>

namespace {

constexpr int kPixelsPerModule = 10;
// The QR standard asks for four blank modules around the symbol so scanners find its edge.
constexpr int kQuietZoneModules = 4;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_qr TEXT OUTPUT.png\n");
        return 2;
    }
    const QByteArray text = QByteArray(argv[1]);
    if (text.isEmpty()) {
        std::fprintf(stderr, "make_qr: the text to encode is empty\n");
        return 2;
    }
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code) {
        std::perror("make_qr: cannot encode the text");
        return 1;
    }

    const int modules = code->width + 2 * kQuietZoneModules;
    const int side = modules * kPixelsPerModule;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Bit 0 of each module byte is its colour; the other bits describe its role.
            if ((code->data[y * code->width + x] & 1) == 0) continue;
            const int left = (x + kQuietZoneModules) * kPixelsPerModule;
            const int top = (y + kQuietZoneModules) * kPixelsPerModule;
            for (int row = top; row < top + kPixelsPerModule; ++row) {
                std::fill_n(image.scanLine(row) + left, kPixelsPerModule, uchar{0});
            }
        }
    }

    const QString output = QString::fromLocal8Bit(argv[2]);
    if (!image.save(output, "PNG")) {
        QFile::remove(output);  // never leave a half-written image for the resource compiler
        std::fprintf(stderr, "make_qr: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
