#pragma once

#include <array>
#include <string>
#include <vector>

namespace velmora::tools {

// The words of the spoken count-in, beat 1 first, and the file each is kept in.
inline constexpr std::array<const char*, 12> kCountWords = {
    "um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove", "dez", "onze", "doze"};
inline constexpr std::array<const char*, 12> kCountFiles = {
    "um.wav",   "dois.wav", "tres.wav", "quatro.wav", "cinco.wav", "seis.wav",
    "sete.wav", "oito.wav", "nove.wav", "dez.wav",    "onze.wav",  "doze.wav"};
inline constexpr int kCountSampleRate = 44100;
inline constexpr float kCountPeak = 0.9F;
// The longest a count-in word may last, and a guide word: the guide says a section's name in
// about one beat at 120 bpm, before the count of the bar's last beats.
inline constexpr double kCountLongestSeconds = 0.8;
inline constexpr double kGuideLongestSeconds = 0.6;

// Shapes a spoken word for the click: the silence the voice leaves before the word is cut, so
// its first sample sounds on the beat; the silence after it too, but for a short fade; the
// peak is set to kCountPeak.
std::vector<float> shapeCountWord(const std::vector<float>& spoken, int sampleRate);

// Why a shaped word would not do (empty when it would): it must sound from its first sample,
// end faded, keep its peak and last between a tenth of a beat and `longestSeconds`.
std::string countWordProblem(const std::vector<float>& samples, int sampleRate,
                             double longestSeconds = kCountLongestSeconds);

// Where a word's sound begins, in samples from its start: its first sample as loud as the
// voice's silence is not (the point shapeCountWord cuts at); the length when it never is.
std::size_t countWordOnset(const std::vector<float>& samples);

}  // namespace velmora::tools
