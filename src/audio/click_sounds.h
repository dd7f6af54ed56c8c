#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "audio/click_voices.h"
#include "audio/lock_free_fifo.h"

namespace velmora {

// One decoded set of the click's sounds: mono, at the rate they were prepared for.
struct ClickSoundSet {
    std::vector<float> main;
    std::vector<float> accent;               // empty: the accent plays the main sound
    std::vector<std::vector<float>> counts;  // the spoken count-in, beat 1 first
    // The spoken guide of the map playing: each section's name by section (empty: none), and
    // the counts said on the last beats of the bar before it, beat 1 first.
    std::vector<std::vector<float>> guideNames;
    std::vector<std::vector<float>> guideCounts;

    // The word of beat `tick` while `spoken` (when it has one), else the accent for an accented
    // beat, else the main sound.
    const std::vector<float>& forBeat(std::uint32_t tick, bool spoken,
                                      bool accented) const noexcept;
};

// The click's sound sets: decoded on the UI thread, each kept alive until the audio thread,
// which plays from one set at a time and lets its voices ring out on earlier ones, hands it back
// unused. So the audio thread never frees, and a set is never freed while it sounds.
//
// Threads: prepare, setCountIn, letGo, holdsSet, holdsSetsToFree and collectRetired on the UI
// thread; current, hasRoomToRetire, replace and retireIfUnused on the audio thread.
class ClickSounds {
  public:
    // Why a sound could not be used; empty when it could. A main sound that cannot be decoded
    // leaves the clicks silent; an accent that cannot, leaves the main sound to stand in.
    struct Problems {
        std::string main;
        std::string accent;
    };

    ClickSounds();
    ~ClickSounds();
    ClickSounds(const ClickSounds&) = delete;
    ClickSounds& operator=(const ClickSounds&) = delete;

    // UI thread. A set decoded for `rate` Hz from whole sound files, with the count-in words set
    // last; from now on the set in use. Kept until the audio thread hands it back.
    const ClickSoundSet* prepare(std::string_view mainWav, std::string_view accentWav,
                                 std::uint32_t rate, Problems& problems);
    // UI thread. Words (whole sound files, beat 1 first) for every set prepared from now on.
    // Returns the set in use again with the words, to hand to the audio thread, or nullptr when
    // no set is in use.
    const ClickSoundSet* setCountIn(const std::vector<std::string>& words, std::uint32_t rate);
    // UI thread. The guide's words (whole sound files; see ClickSoundSet) for every set prepared
    // from now on. Returns the set in use again with them, as setCountIn does.
    const ClickSoundSet* setGuide(const std::vector<std::string>& names,
                                  const std::vector<std::string>& counts, std::uint32_t rate);
    // UI thread. No set in use from now on; the audio thread lets go of it.
    void letGo() { m_holdsSet = false; }
    bool holdsSet() const { return m_holdsSet; }
    // UI thread: whether sets beyond the one in use wait to be handed back.
    bool holdsSetsToFree() const;
    // UI thread: frees the sets the audio thread handed back.
    void collectRetired();

    // Audio thread. The set the clicks play from; nullptr: none.
    const ClickSoundSet* current() const noexcept { return m_current; }
    // Voices that may play from a set: the clicks' and the spoken guide's.
    static constexpr std::size_t kVoicesHoldingSets = 2 * ClickVoices::kCount;

    // Audio thread: whether every set that may be let go of by a replace finds room to be handed
    // back (the one replaced and each one a voice plays from).
    bool hasRoomToRetire() const noexcept;
    // Audio thread: `sounds` (or none) from now on; the previous set is handed back once no
    // voice plays from it.
    void replace(const ClickSoundSet* sounds, const ClickVoices& voices) noexcept;
    void replace(const ClickSoundSet* sounds, const ClickVoices& voices,
                 const ClickVoices& moreVoices) noexcept;
    // Audio thread: hands `sounds` back unless it is the set in use or a voice plays from it.
    void retireIfUnused(const ClickSoundSet* sounds, const ClickVoices& voices) noexcept;
    void retireIfUnused(const ClickSoundSet* sounds, const ClickVoices& voices,
                        const ClickVoices& moreVoices) noexcept;

  private:
    static constexpr std::size_t kRetiredCapacity = 64;

    LockFreeFifo<const ClickSoundSet*, kRetiredCapacity> m_retired;

    // Audio thread only.
    const ClickSoundSet* m_current = nullptr;

    // UI thread only.
    std::vector<std::unique_ptr<ClickSoundSet>> m_live;  // every set the audio thread may hold
    std::vector<std::vector<float>> m_countWords;  // decoded, for every set prepared from now on
    std::vector<std::vector<float>> m_guideNames;  // likewise
    std::vector<std::vector<float>> m_guideCounts;
    bool m_holdsSet = false;
};

}  // namespace velmora
