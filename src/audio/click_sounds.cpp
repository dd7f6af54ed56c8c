/*
 * Builds the click's sound sets on the UI thread and keeps track of which ones the audio thread
 * can still reach. m_live owns each set, while the audio thread gets a bare pointer, makes it
 * current through replace and pushes it into m_retired once no voice plays from it. collectRetired
 * then pops that pointer and frees the set back on the UI thread. A set already handed out is not
 * edited: new words go into a copy that takes its place.
 */
#include "audio/click_sounds.h"

#include <utility>

#include "audio/click_sound_decoder.h"

namespace velmora {

const std::vector<float>& ClickSoundSet::forBeat(std::uint32_t tick, bool spoken,
                                                 bool accented) const noexcept {
    // A beat without a usable word falls through to the clicks: with four words, tick 4 is out of
    // range, and a word that failed to decode is an empty entry.
    if (spoken && tick < counts.size() && !counts[tick].empty()) return counts[tick];
    return accented && !accent.empty() ? accent : main;
}

ClickSounds::ClickSounds() = default;

ClickSounds::~ClickSounds() = default;

const ClickSoundSet* ClickSounds::prepare(std::string_view mainWav, std::string_view accentWav,
                                          std::uint32_t rate, Problems& problems) {
    auto sounds = std::make_unique<ClickSoundSet>();
    ClickSoundDecoder::Result main = ClickSoundDecoder::decode(mainWav, rate);
    problems.main = std::move(main.error);
    sounds->main = std::move(main.samples);
    // Same bytes (accent off) share the main sound instead of a second copy.
    if (!accentWav.empty() && accentWav != mainWav) {
        ClickSoundDecoder::Result accent = ClickSoundDecoder::decode(accentWav, rate);
        problems.accent = std::move(accent.error);
        sounds->accent = std::move(accent.samples);
    }
    sounds->counts = m_countWords;
    sounds->guideNames = m_guideNames;
    sounds->guideCounts = m_guideCounts;
    m_live.push_back(std::move(sounds));
    // Set even when decoding failed: the set then holds empty samples, and problems says why.
    m_holdsSet = true;
    return m_live.back().get();
}

const ClickSoundSet* ClickSounds::setCountIn(const std::vector<std::string>& words,
                                             std::uint32_t rate) {
    m_countWords.clear();
    // Decoding errors are dropped here, but the empty entry stays in the list so that the words
    // after it keep their beats.
    for (const std::string& word : words)
        m_countWords.push_back(ClickSoundDecoder::decode(word, rate).samples);
    if (!m_holdsSet || m_live.empty()) return nullptr;
    // The set in use again, now with the words.
    auto sounds = std::make_unique<ClickSoundSet>(*m_live.back());
    // The audio thread may be reading the earlier set, so the words go into the copy.
    sounds->counts = m_countWords;
    m_live.push_back(std::move(sounds));
    return m_live.back().get();
}

const ClickSoundSet* ClickSounds::setGuide(const std::vector<std::string>& names,
                                           const std::vector<std::string>& counts,
                                           std::uint32_t rate) {
    m_guideNames.clear();
    m_guideCounts.clear();
    for (const std::string& name : names)
        m_guideNames.push_back(ClickSoundDecoder::decode(name, rate).samples);
    for (const std::string& count : counts)
        m_guideCounts.push_back(ClickSoundDecoder::decode(count, rate).samples);
    if (!m_holdsSet || m_live.empty()) return nullptr;
    auto sounds = std::make_unique<ClickSoundSet>(*m_live.back());
    sounds->guideNames = m_guideNames;
    sounds->guideCounts = m_guideCounts;
    m_live.push_back(std::move(sounds));
    return m_live.back().get();
}

bool ClickSounds::holdsSetsToFree() const {
    return m_live.size() > (m_holdsSet ? 1U : 0U);
}

void ClickSounds::collectRetired() {
    const ClickSoundSet* sounds = nullptr;
    // The pointer serves only to find the owner in m_live; erasing that entry frees the set.
    while (m_retired.pop(sounds)) {
        std::erase_if(m_live, [sounds](const auto& live) { return live.get() == sounds; });
    }
}

bool ClickSounds::hasRoomToRetire() const noexcept {
    return m_retired.freeSpace() >= kVoicesHoldingSets + 1;
}

void ClickSounds::replace(const ClickSoundSet* sounds, const ClickVoices& voices) noexcept {
    const ClickSoundSet* previous = m_current;
    m_current = sounds;
    // m_current has to change first, as retireIfUnused refuses the set in use.
    if (previous != sounds) retireIfUnused(previous, voices);
}

void ClickSounds::replace(const ClickSoundSet* sounds, const ClickVoices& voices,
                          const ClickVoices& moreVoices) noexcept {
    const ClickSoundSet* previous = m_current;
    m_current = sounds;
    if (previous != sounds) retireIfUnused(previous, voices, moreVoices);
}

void ClickSounds::retireIfUnused(const ClickSoundSet* sounds, const ClickVoices& voices,
                                 const ClickVoices& moreVoices) noexcept {
    // A voice in either group is enough to keep the set alive.
    if (moreVoices.plays(sounds)) return;
    retireIfUnused(sounds, voices);
}

void ClickSounds::retireIfUnused(const ClickSoundSet* sounds, const ClickVoices& voices) noexcept {
    if (sounds == nullptr || sounds == m_current || voices.plays(sounds)) return;
    // Room was checked before the set was let go of; were it ever missing, keeping the set alive
    // until the track goes is the only safe choice here.
    m_retired.push(sounds);
}

}  // namespace velmora
