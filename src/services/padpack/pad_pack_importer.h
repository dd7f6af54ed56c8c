#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

#include "audio/loop_crossfade.h"
#include "services/padpack/pad_pack_matcher.h"
#include "services/padpack/pad_pack_source.h"

namespace velmora {

struct PadImportRequest {
    QString source;      // a folder or a zip file
    QString timbreName;  // the new timbre's name, as pads.json will list it
    // The musician has heard the keys that seemed out of tune and keeps them.
    bool confirmedOffPitch = false;
    PadPackLimits limits;
    // The musician has seen the keys the pack lacks and imports the others: those keys of the
    // new timbre then have no file, as for any missing sound.
    bool acceptMissingKeys = false;
};

// What became of one key.
struct PadKeyReport {
    int pitchClass = 0;
    QString file;  // as the pack names it
    double fileSeconds = 0.0;
    double loopStartSeconds = 0.0;
    double loopSeconds = 0.0;
    double sourceRmsDb = 0.0;
    double rmsDb = 0.0;  // as stored, measured before encoding
    std::optional<double> fundamentalHz;
    std::optional<double> centsFromKey;  // -600 .. 600; none when the pad shows no pitch
    bool offPitch = false;
    SeamMeasures seam;
};

struct PadImportResult {
    enum class Status { imported, needsConfirmation, failed };
    Status status = Status::failed;
    QString message;  // for the musician; empty once imported
    PadPackMatch match;
    std::vector<PadKeyReport> keys;  // by pitch class once every key in the pack is prepared
    double referenceRmsDb = 0.0;     // the built-in timbres' level the keys were matched to
};

// Imports a pad pack as a new timbre: matches its files to the keys, makes each a seamless loop
// at the library's loudness, checks its pitch, encodes it as the library does, and moves the
// finished timbre into the notes folder and pads.json in one step at the end. Anything that
// stops it (a bad pack, a cancellation, a key out of tune and not confirmed) leaves the notes
// folder and the catalogue as they were. Blocking: run it on a worker. Two keys at most are
// decoded at once. `progress` (0..1) is called from the calling thread and the two key workers,
// one call at a time.
class PadPackImporter {
  public:
    static constexpr double kMaxCentsOff = 30.0;
    // The generator's own level, used when no built-in sound can be measured.
    static constexpr double kFallbackReferenceDb = -20.0;
    static constexpr const char* kStagingPrefix = ".importing-";

    explicit PadPackImporter(QString notesFolder);

    PadImportResult run(const PadImportRequest& request, const std::atomic<bool>& cancelled,
                        const std::function<void(double)>& progress = {}) const;

    // The mean RMS of the built-in timbres' loops (one file per key, across the timbres).
    static std::optional<double> measureBuiltInLoudness(const QString& notesFolder);

  private:
    QString m_notesFolder;
};

}  // namespace velmora
