#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace velmora::test {

// A sustained pad: a few harmonics of `frequency` Hz, each swelling slowly at its own rate,
// slightly different in each channel. Interleaved stereo, peak about 0.5.
std::vector<float> padTone(double frequency, double seconds, int sampleRate);

// Writes `samples` (interleaved stereo) at `path` in `format` (libsndfile's SF_FORMAT_* value).
bool writeSound(const QString& path, const std::vector<float>& samples, int sampleRate, int format);

// The frequency of pitch class `key` (0 = C) in the octave from C3, `cents` off.
double keyFrequency(int key, double cents = 0.0);

// A notes folder as the library leaves it: notes.json, pads.json listing one timbre, and that
// timbre's twelve loops (3 s each at `rmsDb`).
void writeLibrary(const QString& notesFolder, double rmsDb);

// Every entry below `folder` (hidden ones too), with sizes: what a change would show.
QStringList listing(const QString& folder);

// A zip whose entries declare no size before their data (written streaming), as some archivers
// do; the sizes only follow each entry.
QByteArray zipWithoutSizes(const std::vector<std::pair<QString, QByteArray>>& entries);

}  // namespace velmora::test
