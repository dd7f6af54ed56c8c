/*
 * Builds the same AppConfig on each call, with different numbers for the three volumes (12, 34,
 * 56), so a test also notices values that were swapped between fields.
 */
#include "support/session/unusual_config.h"

namespace velmora::test {

AppConfig unusualConfig() {
    AppConfig config;
    config.bpm = 133;
    config.time68 = true;
    config.accent = true;
    config.metChannel = OutputChannel::ch2;
    config.padChannel = OutputChannel::both;
    config.metVol = 12;
    config.padVol = 34;
    config.masterVol = 56;
    config.noteId = "Db";
    config.padFolder = "Pad #2 Shimmer";
    config.metronomeOn = true;
    config.metroSound = "wood";
    config.lowCut = 0.2;
    config.softPad = true;
    return config;
}

}  // namespace velmora::test
