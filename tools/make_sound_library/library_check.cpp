/*
 * Reads a finished library archive back and judges it as a consumer would: first its size and
 * layout, then the two JSON lists, then the audio of every listed folder and key. The lists decide
 * which files are expected, so the audio step depends on the parsing before it. Faults of the
 * archive as a whole gather in problems and those of one recording in that loop's failures, and
 * the verdict needs both to be empty. A separate printing step turns the same result into tables
 * and a summary without measuring anything again.
 */
#include "library_check.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "audio_decoder.h"
#include "parallel_for.h"
#include "zip_archive_reader.h"

namespace velmora::soundlib {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kRoot = "notes/";
// Indexed by pitch class, 0 to 11, when the report names a loop's strongest one.
const char* const kPitchNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

std::string text(const std::vector<unsigned char>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// One usable line of notes.json: the id, the first of its files and the pitch class worked out
// from the id.
struct KeyEntry {
    std::string id;
    std::string file;
    int pitchClass = -1;
};

// The pitch class named by a key id such as "Db" or "F#".
int pitchClassOf(const std::string& id) {
    static const std::map<std::string, int> names = {
        {"C", 0},  {"C#", 1}, {"Db", 1},  {"D", 2},   {"D#", 3}, {"Eb", 3},
        {"E", 4},  {"F", 5},  {"F#", 6},  {"Gb", 6},  {"G", 7},  {"G#", 8},
        {"Ab", 8}, {"A", 9},  {"A#", 10}, {"Bb", 10}, {"B", 11}};
    const auto found = names.find(id);
    // -1 marks an id that is not in the table; run reports it when it pairs the key with a folder.
    return found == names.end() ? -1 : found->second;
}

}  // namespace

// An archive in which no loop was found does not pass, even with no problem recorded; otherwise
// empty lists would count as success.
bool LibraryCheckResult::passed() const {
    if (!problems.empty() || loops.empty()) return false;
    return std::all_of(loops.begin(), loops.end(),
                       [](const CheckedLoop& loop) { return loop.failures.empty(); });
}

// Collects as many findings as it can in one run. Only an archive that cannot be read ends it
// early, since nothing else could be checked then.
LibraryCheckResult LibraryCheck::run(const std::filesystem::path& archive, unsigned jobs) {
    LibraryCheckResult result;
    std::vector<ZipEntry> entries;
    try {
        entries = ZipArchiveReader::read(archive.string());
        result.archiveBytes = std::filesystem::file_size(archive);
    } catch (const std::exception& e) {
        result.problems.push_back(e.what());
        return result;
    }
    // Recorded without returning, so an oversized archive still has its contents examined.
    if (result.archiveBytes > kMaxArchiveBytes) {
        result.problems.push_back("archive is " + std::to_string(result.archiveBytes) +
                                  " bytes, over " + std::to_string(kMaxArchiveBytes));
    }
    std::map<std::string, const ZipEntry*> files;
    for (const auto& entry : entries) {
        if (!entry.isRegularFile) continue;
        // rfind with position 0 can match only at the very start, which makes this a prefix test.
        // The entry is still added to the map after being reported.
        if (entry.name.rfind(kRoot, 0) != 0) {
            result.problems.push_back("entry outside notes/: " + entry.name);
        }
        // The map points into entries, which must therefore not grow or be reordered from here on.
        // If a name occurs twice, the later entry is the one looked up.
        files[entry.name] = &entry;
    }

    std::vector<KeyEntry> keys;
    // Finds a file under notes/ and parses it. A missing file is reported and returned as null,
    // which the callers below skip in silence, so it is not reported a second time as having the
    // wrong type.
    auto parse = [&](const char* name) -> Json {
        const auto found = files.find(std::string(kRoot) + name);
        if (found == files.end()) {
            result.problems.push_back(std::string("missing ") + kRoot + name);
            return nullptr;
        }
        // The last argument turns exceptions off, so bad text comes back as a discarded value that
        // can be reported like the other problems.
        Json value = Json::parse(text(found->second->bytes), nullptr, false);
        if (value.is_discarded()) result.problems.push_back(std::string(name) + " is not JSON");
        return value;
    };
    const Json notes = parse("notes.json");
    const Json pads = parse("pads.json");
    if (notes.is_array()) {
        for (const auto& note : notes) {
            // The order matters: each field is looked up only after contains has found it, and the
            // first file only after the array is known not to be empty, because indexing a const
            // json value does not check for either.
            if (!note.is_object() || !note.contains("id") || !note["id"].is_string() ||
                !note.contains("frequency") || !note["frequency"].is_number() ||
                !note.contains("files") || !note["files"].is_array() || note["files"].empty() ||
                !note["files"][0].is_string()) {
                // The entry is dropped after being reported, so no loops are expected for it in
                // any folder.
                result.problems.push_back("malformed notes.json entry: " + note.dump());
                continue;
            }
            keys.push_back({note["id"].get<std::string>(), note["files"][0].get<std::string>(),
                            pitchClassOf(note["id"].get<std::string>())});
        }
    } else if (!notes.is_null()) {
        result.problems.push_back("notes.json is not an array");
    }
    if (pads.is_array()) {
        for (const auto& folder : pads) {
            if (folder.is_string())
                result.padFolders.push_back(folder.get<std::string>());
            else
                result.problems.push_back("pads.json holds a non-string");
        }
    } else if (!pads.is_null()) {
        result.problems.push_back("pads.json is not an array");
    }

    // Every folder must hold every key: two folders and twelve keys call for 24 files. The file
    // test comes first, so a key with an unknown id is named as such only where its file exists.
    for (const auto& folder : result.padFolders) {
        for (const auto& key : keys) {
            const std::string name = kRoot + folder + "/" + key.file;
            if (!files.count(name)) {
                result.problems.push_back("missing " + name);
            } else if (key.pitchClass < 0) {
                result.problems.push_back("unknown key id " + key.id);
            } else {
                // The list is complete before the parallel part starts; growing it later would
                // break the references the workers hold.
                result.loops.push_back({name, folder, key.id, key.pitchClass, {}, {}});
            }
        }
    }

    std::vector<std::string> decodeProblems(result.loops.size());
    // Each call changes only the loop with its own index and just reads the shared map and
    // entries, so the workers need no lock.
    parallelFor(result.loops.size(), jobs, [&](std::size_t i) {
        CheckedLoop& loop = result.loops[i];
        try {
            const DecodedAudio decoded = AudioDecoder::decode(files.at(loop.entry)->bytes);
            // A wrong format is noted but the loop is still measured, so its other faults show up
            // in the same run.
            if (decoded.sampleRate != kSampleRate || decoded.channels != 2) {
                loop.failures.push_back("not stereo at 44.1 kHz");
            }
            loop.measures =
                LoopAnalysis::measure(decoded.audio, decoded.sampleRate, loop.pitchClass);
            // Added to the list and not assigned to it, so a format failure noted above is kept.
            auto failures = LoopAnalysis::goalFailures(loop.measures, loop.pitchClass);
            loop.failures.insert(loop.failures.end(), failures.begin(), failures.end());
        } catch (const std::exception& e) {
            // Catching here turns one undecodable file into a failure of that loop, and the
            // remaining loops are still checked.
            loop.failures.push_back(std::string("cannot decode: ") + e.what());
        }
    });

    // The evenness of levels can be judged only once the loops are measured, so it follows the
    // parallel part. It belongs to a folder as a whole and therefore goes into problems, not into
    // one loop's failures.
    for (const auto& folder : result.padFolders) {
        std::vector<double> levels;
        for (const auto& loop : result.loops) {
            // A loop without frames has no level and would pull the mean away from the real ones.
            if (loop.folder == folder && loop.measures.frames > 0)
                levels.push_back(loop.measures.rmsDb);
        }
        if (levels.empty()) continue;
        double mean = 0.0;
        // A plain average of the dB values: -20, -20 and -17 give -19, so the keys lie -1, -1 and
        // +2 dB from it.
        for (double level : levels) mean += level / static_cast<double>(levels.size());
        for (double level : levels) {
            // The limit applies in both directions and to the distance from the mean, so two keys
            // may differ from each other by up to twice as much.
            if (std::abs(level - mean) > LoopAnalysis::kMaxLevelSpreadDb) {
                std::ostringstream line;
                line << folder << ": a key is " << level - mean << " dB from the timbre's mean";
                result.problems.push_back(line.str());
            }
        }
    }
    return result;
}

// Writes one row per loop with its failures beneath, one row per folder, and then the worst values
// over the whole library with the verdict. The columns are set by the widths in the code, so a
// change to a width has to be matched in the header line.
void LibraryCheck::print(const LibraryCheckResult& result, std::ostream& out) {
    out << std::fixed;
    out << "entry                                 frames   seam/maxstep rough/med(max)  lvl "
           "dB(max)  "
           "spct dB(max)  class  root Hz   cents  RMS dB  peak dB   DC dB  centroid  corr\n";
    for (const auto& loop : result.loops) {
        const auto& m = loop.measures;
        // Dropping six characters removes the leading notes/, which run puts at the front of every
        // loop's entry. The two roughness figures are multiples of the median, and print as 0 when
        // the median is 0.
        out << std::left << std::setw(36) << loop.entry.substr(6) << std::right << std::setw(9)
            << m.frames << "  " << std::setprecision(4) << std::setw(6) << m.seamStep << "/"
            << std::setw(6) << m.largestInnerStep << "  " << std::setprecision(2) << std::setw(4)
            << (m.medianInnerRoughness > 0 ? m.seamRoughness / m.medianInnerRoughness : 0.0) << "("
            << std::setw(4)
            << (m.medianInnerRoughness > 0 ? m.largestInnerRoughness / m.medianInnerRoughness : 0.0)
            << ")  " << std::setw(5) << m.seamLevelJumpDb << "(" << std::setw(4)
            << m.medianInnerLevelJumpDb << "/" << std::setw(4) << m.largestInnerLevelJumpDb << ")  "
            << std::setw(5) << m.seamSpectralJumpDb << "(" << std::setw(5)
            << m.largestInnerSpectralJumpDb << ")  " << std::setw(4)
            << (m.strongestPitchClass >= 0 ? kPitchNames[m.strongestPitchClass] : "?") << "  "
            << std::setw(8) << m.rootHz << "  " << std::setw(6) << m.rootCents << "  "
            << std::setw(6) << m.rmsDb << "  " << std::setw(6) << m.peakDb << "  " << std::setw(6)
            << std::setprecision(1) << m.dcDb << "  " << std::setw(8) << std::setprecision(0)
            << m.centroidHz << "  " << std::setprecision(2) << m.stereoCorrelation << "\n";
        for (const auto& failure : loop.failures) out << "    FAIL " << failure << "\n";
    }

    out << "\ntimbre                 RMS min..max dB  centroid Hz  correlation\n";
    for (const auto& folder : result.padFolders) {
        // low and high start beyond any real level, so the first loop replaces both.
        double low = 1e9, high = -1e9, centroid = 0.0, correlation = 0.0;
        int count = 0;
        for (const auto& loop : result.loops) {
            if (loop.folder != folder) continue;
            low = std::min(low, loop.measures.rmsDb);
            high = std::max(high, loop.measures.rmsDb);
            centroid += loop.measures.centroidHz;
            correlation += loop.measures.stereoCorrelation;
            ++count;
        }
        // Skips a folder with no loops, which would otherwise print the starting values and divide
        // by zero.
        if (count == 0) continue;
        out << std::left << std::setw(22) << folder << std::right << std::setprecision(2)
            << std::setw(8) << low << ".." << std::setw(6) << high << "  " << std::setw(10)
            << std::setprecision(0) << centroid / count << "  " << std::setw(10)
            << std::setprecision(2) << correlation / count << "\n";
    }

    // Each ratio sets the seam against the largest value found inside the same loop: a seam step
    // of 0.02 against 0.04 gives 0.5, and a ratio above 1 means the seam stands out more than
    // anything within. Loops whose inner value is 0 are left out, as there is nothing to divide
    // by.
    double worstStepRatio = 0, worstRough = 0, worstLevel = 0, worstSpectral = 0, worstCents = 0;
    // Levels in dBFS are normally negative, so a maximum that started at 0 would hide them.
    double worstPeak = -200, worstDc = -200;
    for (const auto& loop : result.loops) {
        const auto& m = loop.measures;
        if (m.largestInnerStep > 0)
            worstStepRatio = std::max(worstStepRatio, m.seamStep / m.largestInnerStep);
        if (m.largestInnerRoughness > 0) {
            worstRough = std::max(worstRough, m.seamRoughness / m.largestInnerRoughness);
        }
        if (m.largestInnerLevelJumpDb > 0) {
            worstLevel = std::max(worstLevel, m.seamLevelJumpDb / m.largestInnerLevelJumpDb);
        }
        if (m.largestInnerSpectralJumpDb > 0) {
            worstSpectral =
                std::max(worstSpectral, m.seamSpectralJumpDb / m.largestInnerSpectralJumpDb);
        }
        // The absolute value makes a flat root count as much as a sharp one.
        worstCents = std::max(worstCents, std::abs(m.rootCents));
        worstPeak = std::max(worstPeak, m.peakDb);
        worstDc = std::max(worstDc, m.dcDb);
    }
    out << std::setprecision(3) << "\nloops: " << result.loops.size()
        << "  archive: " << result.archiveBytes << " bytes (" << std::setprecision(1)
        << static_cast<double>(result.archiveBytes) / 1e6 << " MB)\n"
        << std::setprecision(3) << "worst seam/inner ratios: step " << worstStepRatio
        << ", roughness " << worstRough << ", level jump " << worstLevel << ", spectral jump "
        << worstSpectral << "\n"
        << "worst root tuning: " << worstCents << " cents; highest peak " << worstPeak
        << " dBFS; highest DC " << std::setprecision(1) << worstDc << " dBFS\n";
    // The problems come last, after the tables, so they stand right above the verdict.
    for (const auto& problem : result.problems) out << "PROBLEM " << problem << "\n";
    out << (result.passed() ? "all goals met\n" : "GOALS MISSED\n");
}

}  // namespace velmora::soundlib
