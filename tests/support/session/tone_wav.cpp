/*
 * Writes stereo WAV files, one from a generated sine and one from the caller's float samples. Both
 * functions work out the data length first, because the 44-byte header that goes before the
 * samples states it twice. Header numbers are copied in the host's byte order, which is what WAV
 * expects on a little-endian machine.
 */
#include "support/session/tone_wav.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace velmora::test {

bool writeToneWav(const QString& path, double frequency, double seconds) {
    constexpr int kRate = 44100;
    // A part of a frame is dropped: 0.5 seconds give 22050 frames, or 88200 data bytes.
    const auto frames = static_cast<int>(seconds * kRate);
    QByteArray data;
    for (int i = 0; i < frames; ++i) {
        const auto sample = static_cast<qint16>(8000 * std::sin(2 * M_PI * frequency * i / kRate));
        for (int channel = 0; channel < 2; ++channel)
            data.append(reinterpret_cast<const char*>(&sample), 2);
    }
    const auto u32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size leaves out the first 8 bytes of the file, hence 44 - 8 = 36 plus the data.
    const QByteArray file = "RIFF" + u32(static_cast<quint32>(36 + data.size())) + "WAVEfmt " +
                            u32(16) + u16(1) + u16(2) + u32(kRate) + u32(kRate * 4) + u16(4) +
                            u16(16) + "data" + u32(static_cast<quint32>(data.size())) + data;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
}

bool writeFloatWav(const QString& path, const std::vector<float>& samples, std::uint32_t rate) {
    // Three stereo frames are 6 floats: 24 data bytes and a RIFF size of 60.
    const auto bytes = static_cast<quint32>(samples.size() * sizeof(float));
    const auto u32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    // Format 3: IEEE float, two channels of four bytes.
    const QByteArray header = "RIFF" + u32(36 + bytes) + "WAVEfmt " + u32(16) + u16(3) + u16(2) +
                              u32(rate) + u32(rate * 8) + u16(8) + u16(32) + "data" + u32(bytes);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(header) == header.size() &&
           out.write(reinterpret_cast<const char*>(samples.data()), bytes) == qint64{bytes};
}

}  // namespace velmora::test
