#include "session/audible_changes.h"

namespace velmora {
namespace {

using Send = AudibleChanges::Send;

template <auto Field>
bool differs(const AppConfig& a, const AppConfig& b) {
    return !(a.*Field == b.*Field);
}

// What the click plays, not what is stored: 6/8 from either field is one metre, and groups
// that do not fit are the metre's own.
bool metreDiffers(const AppConfig& a, const AppConfig& b) {
    return a.effectiveMetre() != b.effectiveMetre() ||
           a.effectiveBeatGroups() != b.effectiveBeatGroups();
}

bool subdivisionDiffers(const AppConfig& a, const AppConfig& b) {
    return a.clicksPerBeat() != b.clicksPerBeat() || a.subdivisionVol != b.subdivisionVol;
}

// Each audible field and the send its change needs; the master level has two.
constexpr struct {
    bool (*changed)(const AppConfig&, const AppConfig&);
    Send send;
} kFieldSends[] = {
    {metreDiffers, Send::clickMetre},
    {subdivisionDiffers, Send::clickSubdivision},
    {differs<&AppConfig::accent>, Send::clickAccent},
    {differs<&AppConfig::metroSound>, Send::clickSound},
    {differs<&AppConfig::metVol>, Send::clickLevel},
    {differs<&AppConfig::masterVol>, Send::clickLevel},
    {differs<&AppConfig::metChannel>, Send::clickRoute},
    {differs<&AppConfig::padVol>, Send::padLevel},
    {differs<&AppConfig::padChannel>, Send::padRoute},
    {differs<&AppConfig::softPad>, Send::padTone},
    {differs<&AppConfig::lowCut>, Send::padTone},
    {differs<&AppConfig::masterVol>, Send::masterLevel},
};

}  // namespace

AudibleChanges AudibleChanges::between(const AppConfig& sent, const AppConfig& next) {
    AudibleChanges changes;
    for (const auto& field : kFieldSends)
        if (field.changed(sent, next)) changes.m_sends.set(field.send);
    return changes;
}

AudibleChanges AudibleChanges::all() {
    AudibleChanges changes;
    changes.m_sends.set();
    return changes;
}

bool AudibleChanges::touchesClick() const {
    return restartsClick() || has(clickSubdivision) || has(clickLevel) || has(clickRoute);
}

bool AudibleChanges::restartsClick() const {
    return has(clickMetre) || has(clickAccent) || has(clickSound);
}

}  // namespace velmora
