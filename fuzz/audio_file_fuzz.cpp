// A sound file as the engine loads it (a pad from the notes folder): any bytes either decode
// into whole stereo frames of finite samples at the engine's rate or fail with a reason.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "audio/audio_engine_error.h"
#include "audio/sound_decoder.h"

namespace {

constexpr std::uint32_t kEngineRate = 44100;

QString scratchBase() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() + "/velmora-audio-fuzz-XXXXXX"
                                           : QDir::tempPath() + "/velmora-audio-fuzz-XXXXXX";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir scratch(scratchBase());
    // The pads are MP3 files; the decoder goes by content, so the name only looks the part.
    static const QString path = scratch.filePath(QStringLiteral("C.mp3"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    try {
        const velmora::DecodedAudio audio =
            velmora::decodeAudioFile(QFile::encodeName(path).toStdString(), kEngineRate);
        if (audio.sampleRate != kEngineRate || audio.samples.empty() ||
            audio.samples.size() % 2 != 0)
            __builtin_trap();
        for (const float sample : audio.samples)
            if (!std::isfinite(sample)) __builtin_trap();
    } catch (const velmora::AudioEngineError&) {
        // A refused file is the expected outcome for most inputs.
    }
    return 0;
}
