// Usage: bench_pad_import [minutes per file, default 4]
// Makes a pack of twelve long pads (mixed formats and names, A recorded 40 cents flat, and a
// minor pad where A# would be, so that key is missing) and a small library, imports the pack
// with the missing key accepted and prints the matching table and what the import measured.
#include <sndfile.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "pad_pack_fixture.h"
#include "services/padpack/pad_pack_importer.h"

namespace {

// Highest resident memory of this process so far, in kB, taken from the line that starts with
// "VmHWM:". The 6 skips that label; atol then passes over the blanks and stops before the unit.
// Gives -1 when the file or the line is absent, as on systems without Linux's /proc.
long peakResidentKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace velmora;
    QCoreApplication app(argc, argv);
    // atof turns text that is not a number into 0, which would ask for pads of no length.
    const double minutes = argc > 1 ? std::atof(argv[1]) : 4.0;
    QTemporaryDir dir;
    const QString pack = dir.filePath("pack");
    // The index is the pitch class, from 0 for C to 11 for B, and the formats below follow the
    // same order. An entry moved in one array must move in the other, or a file's extension and
    // contents disagree.
    const char* names[12] = {"01 - C.wav",  "Db Major.flac", "D.ogg",         "D sharp.aiff",
                             "Pad - E.wav", "F.wav",         "F#.flac",       "G maj.ogg",
                             "Ab.aiff",     "A.wav",         "Pad - Bbm.wav", "B.flac"};
    const int formats[12] = {SF_FORMAT_WAV | SF_FORMAT_PCM_16,  SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                             SF_FORMAT_OGG | SF_FORMAT_VORBIS,  SF_FORMAT_AIFF | SF_FORMAT_PCM_16,
                             SF_FORMAT_WAV | SF_FORMAT_PCM_24,  SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                             SF_FORMAT_FLAC | SF_FORMAT_PCM_24, SF_FORMAT_OGG | SF_FORMAT_VORBIS,
                             SF_FORMAT_AIFF | SF_FORMAT_PCM_16, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                             SF_FORMAT_WAV | SF_FORMAT_PCM_16,  SF_FORMAT_FLAC | SF_FORMAT_PCM_16};
    std::printf("making 12 files of %.1f min...\n", minutes);
    for (int key = 0; key < 12; ++key) {
        // Index 9 is A. Forty cents down multiplies its frequency by 2^(-40/1200), about 0.977.
        const double hz = test::keyFrequency(key, key == 9 ? -40.0 : 0.0);
        // The length is passed in seconds: 4 minutes become 240 s, or 10,584,000 frames at 44100
        // Hz.
        if (!test::writeSound(pack + '/' + names[key], test::padTone(hz, minutes * 60, 44100),
                              44100, formats[key])) {
            std::fprintf(stderr, "cannot write %s\n", names[key]);
            return 1;
        }
    }
    test::writeLibrary(dir.filePath("notes"), -20.0);
    // Read before the reset below, which discards this peak.
    const long kbBefore = peakResidentKb();
    // Resets the peak, so the figure below is the import's own.
    std::ofstream("/proc/self/clear_refs") << "5";

    // Stays false, so the import is never cancelled from here.
    const std::atomic<bool> cancelled{false};
    const auto start = std::chrono::steady_clock::now();
    PadImportRequest request{pack, "Meus Pads", true, {}};
    request.acceptMissingKeys = true;
    const PadImportResult result = PadPackImporter(dir.filePath("notes")).run(request, cancelled);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Any other status ends the run with exit code 1 before the reports are read.
    if (result.status != PadImportResult::Status::imported) {
        std::fprintf(stderr, "import failed: %s\n", result.message.toUtf8().constData());
        return 1;
    }
    std::printf("\nmatching table\n");
    // Walks all the keys, so one without a file still gets a row, marked "faltando".
    for (int key = 0; key < PadPackMatch::kKeys; ++key) {
        const auto& file = result.match.keys[static_cast<std::size_t>(key)];
        std::printf("  %-3s %s\n", PadPackMatcher::keyName(key).c_str(),
                    file ? file->c_str() : "faltando");
    }
    for (const PadPackMatch::MinorFile& minor : result.match.minorFiles)
        std::printf("  minor, kept apart: %s\n", minor.name.c_str());
    std::printf(
        "\nkey  file            file s  loop from..s   cents  RMS in  RMS out  vs lib"
        "   seam step/inner    seam dB min..max  inner dB min..max\n");
    // The loop's end is its start plus its length: 10 s and 200 s print as 10.0..210.0. A pitch
    // offset that is absent prints as 0.0, just like a pad exactly in tune. "vs lib" is the output
    // level minus the library's, so -19.5 against -20.0 gives +0.50.
    for (const PadKeyReport& k : result.keys) {
        std::printf(
            "%-3s  %-14s  %6.0f  %5.1f..%5.1f  %6.1f  %6.1f  %7.2f  %+6.2f   %.4f/%.4f   "
            "%+5.2f..%+5.2f      %+5.2f..%+5.2f\n",
            PadPackMatcher::keyName(k.pitchClass).c_str(), k.file.toUtf8().constData(),
            k.fileSeconds, k.loopStartSeconds, k.loopStartSeconds + k.loopSeconds,
            k.centsFromKey.value_or(0.0), k.sourceRmsDb, k.rmsDb, k.rmsDb - result.referenceRmsDb,
            k.seam.seamStep, k.seam.largestInnerStep, k.seam.seamLowestDb, k.seam.seamHighestDb,
            k.seam.innerLowestDb, k.seam.innerHighestDb);
    }
    // The peak is read here, after the tables are printed, while the time was taken as soon as the
    // import returned. Whole-number division drops the fraction of a MB, and turns the -1 of a
    // failed reading into 0.
    std::printf(
        "\nbuilt-in timbres' RMS %.2f dB\nimport took %.1f s\npeak memory (VmHWM) %ld MB "
        "(peak was %ld MB while making the pack, reset before the import)\n",
        result.referenceRmsDb, seconds, peakResidentKb() / 1024, kbBefore / 1024);
    return 0;
}
