/*
 * Makes the sounds, folders and archives the pad tests work on, by synthesis, so that pitch and
 * level are known beforehand. Tones come from padTone at a frequency that keyFrequency derives
 * from a pitch class; writeSound stores such a tone in the format asked for, while writeLibrary
 * scales twelve of them to one level, encodes them as MP3 and describes them in JSON. The
 * remaining two helpers serve the refusal tests: one takes a comparable picture of a folder, the
 * other builds a zip in memory through libarchive. No state is kept between calls.
 */
#include "pad_pack_fixture.h"

#include <archive.h>
#include <archive_entry.h>
#include <sndfile.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "audio/loop_crossfade.h"
#include "audio/mp3_loop_encoder.h"

namespace velmora::test {

// The five amplitudes add up to 0.53 and no swell exceeds 1, so a sample stays within 0.53 and
// cannot clip. A fraction of a frame is dropped from the length.
std::vector<float> padTone(double frequency, double seconds, int sampleRate) {
    const auto frames = static_cast<std::size_t>(seconds * sampleRate);
    std::vector<float> out(2 * frames);
    constexpr double kAmplitudes[] = {0.25, 0.12, 0.08, 0.05, 0.03};
    constexpr double kSwellHz[] = {0.13, 0.21, 0.17, 0.29, 0.23};
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        double left = 0.0;
        double right = 0.0;
        for (int h = 0; h < 5; ++h) {
            // Runs between 0.5 and 1.0, so no harmonic ever falls silent. Adding h radians starts
            // each swell at a different point.
            const double swell = 0.75 + 0.25 * std::sin(2 * std::numbers::pi * kSwellHz[h] * t + h);
            const double phase = 2 * std::numbers::pi * frequency * (h + 1) * t;
            left += kAmplitudes[h] * swell * std::sin(phase);
            // A phase lead proportional to the harmonic number is one fixed time lead for the
            // whole tone, about 0.36 ms at 130.8 Hz, so the right side keeps the pitch of the
            // left.
            right += kAmplitudes[h] * swell * std::sin(phase + 0.3 * (h + 1));
        }
        out[2 * i] = static_cast<float>(left);
        out[2 * i + 1] = static_cast<float>(right);
    }
    return out;
}

// Creates the parent folders first. False means that the file could not be opened, that a block
// was written short or that closing failed.
bool writeSound(const QString& path, const std::vector<float>& samples, int sampleRate,
                int format) {
    QDir().mkpath(QFileInfo(path).path());
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file) return false;
    const auto frames = static_cast<sf_count_t>(samples.size() / 2);
    // In blocks: the Vorbis encoder fails on one write of minutes of sound.
    constexpr sf_count_t kBlock = 1 << 15;
    bool ok = true;
    // Counts frames, not samples, hence the factor 2 in the offset. 24 s at 44100 Hz are 1058400
    // frames: 32 full blocks and a last one of 9824.
    for (sf_count_t done = 0; ok && done < frames; done += kBlock) {
        const sf_count_t count = std::min(kBlock, frames - done);
        ok = sf_writef_float(file, samples.data() + 2 * done, count) == count;
    }
    // The close stands first so that it also runs after a failed write; with ok in front, the
    // short circuit would leave the file open.
    return sf_close(file) == 0 && ok;
}

double keyFrequency(int key, double cents) {
    // An octave is 1200 cents and a key 100 of them: key 9 at -40 cents gives 860 / 1200 of an
    // octave above C3, about 215 Hz.
    return 130.8127826502993 * std::pow(2.0, (100.0 * key + cents) / 1200.0);
}

void writeLibrary(const QString& notesFolder, double rmsDb) {
    static const char* kIds[] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    static const char* kFiles[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    QString notes = QStringLiteral("[");
    const QString timbre = notesFolder + QStringLiteral("/Pad #0 Test");
    QDir().mkpath(timbre);
    for (int key = 0; key < 12; ++key) {
        // The id is spelled with flats and the file name with sharps, so key 10 has id Bb and file
        // A#.mp3. The frequency written is an octave above the tone in the file.
        notes += QStringLiteral(
                     "%1{\"id\":\"%2\",\"cifra\":\"%3\",\"frequency\":%4,\"files\":[\"%3.mp3\"]}")
                     .arg(key ? "," : "", kIds[key], kFiles[key])
                     .arg(keyFrequency(key) * 2);
        const std::vector<float> tone = padTone(keyFrequency(key), 3.0, 44100);
        SampleBuffer loop(tone.begin(), tone.end());
        // A level difference in dB becomes a factor on the samples: a tone measured at -14 dB and
        // wanted at -20 dB is multiplied by 10^(-6/20), about 0.5.
        const double gain =
            std::pow(10.0, (rmsDb - stereoRmsDb(loop.data(), loop.size() / 2)) / 20);
        for (float& sample : loop) sample = static_cast<float>(sample * gain);
        QFile file(timbre + '/' + kFiles[key] + ".mp3");
        file.open(QIODevice::WriteOnly);
        const std::vector<unsigned char> mp3 =
            Mp3LoopEncoder::encode(loop.data(), loop.data() + 1, loop.size() / 2, 2, {});
        file.write(reinterpret_cast<const char*>(mp3.data()), static_cast<qint64>(mp3.size()));
    }
    QFile notesFile(notesFolder + "/notes.json");
    notesFile.open(QIODevice::WriteOnly);
    notesFile.write((notes + "]").toUtf8());
    QFile pads(notesFolder + "/pads.json");
    pads.open(QIODevice::WriteOnly);
    pads.write("[\"Pad #0 Test\"]");
}

// Paths are relative, so copies in different places compare equal. A file rewritten with other
// bytes of the same length does not show.
QStringList listing(const QString& folder) {
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir root(folder);
    while (it.hasNext()) {
        it.next();
        // A folder gets -1 because an empty file already has size 0.
        entries << QStringLiteral("%1 %2")
                       .arg(root.relativeFilePath(it.filePath()))
                       .arg(it.fileInfo().isDir() ? -1 : it.fileInfo().size());
    }
    // The iterator promises no order, so two listings can be compared only once sorted.
    entries.sort();
    return entries;
}

QByteArray zipWithoutSizes(const std::vector<std::pair<QString, QByteArray>>& entries) {
    QByteArray zip;
    // Captures nothing, because libarchive takes a plain function pointer; the byte array arrives
    // through the data pointer given on opening. Returning the full size reports the block as
    // written.
    const auto append = [](archive*, void* data, const void* buffer, size_t size) -> la_ssize_t {
        static_cast<QByteArray*>(data)->append(static_cast<const char*>(buffer),
                                               static_cast<qsizetype>(size));
        return static_cast<la_ssize_t>(size);
    };
    std::unique_ptr<archive, int (*)(archive*)> writer(archive_write_new(), archive_write_free);
    archive_write_set_format_zip(writer.get());
    archive_write_open(writer.get(), &zip, nullptr, append, nullptr);
    for (const auto& [name, content] : entries) {
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(),
                                                                       archive_entry_free);
        // The entry's size is deliberately not set, which makes the zip writer put it after the
        // data.
        archive_entry_set_pathname_utf8(entry.get(), name.toUtf8().constData());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_write_header(writer.get(), entry.get());
        archive_write_data(writer.get(), content.constData(), static_cast<size_t>(content.size()));
    }
    // Closing writes the zip's central directory, so it has to come before the bytes are returned.
    archive_write_close(writer.get());
    return zip;
}

}  // namespace velmora::test
