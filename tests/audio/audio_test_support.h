#pragma once

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/decoded_audio.h"

namespace velmora::test {

inline constexpr std::uint32_t kRate = 44100;

// Stereo sum of sines, the same on both sides unless `rightScale` differs from 1.
DecodedAudio sineSound(const std::vector<double>& frequencies, double amplitude,
                       std::uint32_t frames, double rightScale = 1.0);
// A constant level on both sides: makes gains visible sample by sample.
DecodedAudio constantSound(float left, float right, std::uint32_t frames);

// Amplitude of the `frequency` component of one channel of an interleaved stereo buffer,
// over `count` frames from `start` (Hann-windowed, so other tones barely leak in).
double toneAmplitude(std::span<const float> interleaved, int channel, std::size_t start,
                     std::size_t count, double frequency, double rate = kRate);
// Energy left after removing the best-fitting sine at `frequency`, relative to the energy of
// that sine, in dB.
double residualDb(std::span<const float> interleaved, int channel, std::size_t start,
                  std::size_t count, double frequency, double rate = kRate);
double toDb(double ratio);

// Writes interleaved float samples with libsndfile; `format` is an SF_FORMAT_* combination.
void writeSoundFile(const QString& path, std::span<const float> interleaved, int channels, int rate,
                    int format);

}  // namespace velmora::test
