/*
 * Copies a song's sections into the plain values the click plays, one entry per section in the
 * same order, so no sections give an empty map.
 */
#include "models/section_click_map.h"

namespace velmora {

std::vector<ClickMapSection> clickMapSections(const std::vector<SongSection>& sections,
                                              Subdivision subdivision) {
    std::vector<ClickMapSection> map;
    map.reserve(sections.size());
    for (const SongSection& section : sections) {
        const MetreInfo& metre = metreInfo(section.metre);
        ClickMapSection played;
        played.bars = static_cast<std::uint32_t>(section.bars);
        played.beatsPerBar = metre.beats;
        played.eighthNotes = metre.eighthNotes;
        // Groups that do not fit the metre are replaced here by its own, so the pattern never
        // carries them.
        played.pattern.groupStarts = groupStartBits(section.effectiveBeatGroups());
        played.pattern.clicksPerBeat = clicksPerBeat(subdivision, section.metre);
        played.bpm = static_cast<double>(section.bpm);
        // Without a bpmEnd this equals bpm, so a steady section starts and ends at one tempo.
        played.bpmEnd = static_cast<double>(section.finalBpm());
        played.vamp = section.vamp;
        map.push_back(played);
    }
    return map;
}

}  // namespace velmora
