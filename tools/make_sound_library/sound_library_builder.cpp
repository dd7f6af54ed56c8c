/*
 * Builds the pad sound library on disk and as one zip archive. Each pairing of a chosen timbre and
 * a key becomes a job that is rendered, rotated to its loop point, encoded to MP3, decoded again
 * as a check, and written out. Jobs run in parallel and leave their bytes in a shared table, one
 * slot per job. Only when all of them have succeeded are the two JSON catalogues written and the
 * archive packed from memory, under a temporary name until it is complete.
 */
#include "sound_library_builder.h"

#include <chrono>
#include <fstream>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>

#include "audio/mp3_loop_encoder.h"
#include "audio_decoder.h"
#include "fft.h"
#include "library_catalogue.h"
#include "loop_point.h"
#include "pad_synth.h"
#include "parallel_for.h"
#include "random_source.h"
#include "zip_archive_writer.h"

namespace velmora::soundlib {
namespace {

namespace fs = std::filesystem;

constexpr const char* kArchiveRoot = "notes/";
// The quick library keeps the balanced timbre and the lowest one, whose keys are hardest to
// tune and to loop.
constexpr std::size_t kQuickTimbres[] = {0, 3};

// Pointer subtraction gives the index, so the pointer must refer to an element of padTimbres()
// itself, not a copy; timbres() hands out such pointers. In a quick build the second timbre yields
// 3, not 1, so its pitch class 5 gets seed label 3 * 100 + 5 = 305, as in a full build.
std::size_t catalogueIndex(const PadTimbre* timbre) {
    return static_cast<std::size_t>(timbre - padTimbres().data());
}

// Closing before the test matters: buffered bytes may fail only when flushed. Stream errors
// persist, so the one check covers opening, writing and closing.
void writeFile(const fs::path& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<unsigned char> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

}  // namespace

std::vector<const PadTimbre*> SoundLibraryBuilder::timbres(bool quick) {
    std::vector<const PadTimbre*> chosen;
    if (quick) {
        for (std::size_t i : kQuickTimbres) chosen.push_back(&padTimbres()[i]);
    } else {
        for (const auto& timbre : padTimbres()) chosen.push_back(&timbre);
    }
    return chosen;
}

BuildReport SoundLibraryBuilder::build(const BuildOptions& options, std::ostream& progress) {
    const auto started = std::chrono::steady_clock::now();
    const fs::path notesDir = options.outDir / "notes";
    std::error_code error;
    fs::create_directories(notesDir, error);
    if (error)
        throw std::runtime_error("cannot create " + notesDir.string() + ": " + error.message());

    const auto chosen = timbres(options.quick);
    const auto& keys = LibraryCatalogue::keys();
    // Folders are made before the jobs start, because std::ofstream does not create missing
    // directories. One that already exists is not an error.
    for (const auto* timbre : chosen) {
        fs::create_directories(notesDir / timbre->folder, error);
        if (error) {
            throw std::runtime_error("cannot create " + (notesDir / timbre->folder).string() +
                                     ": " + error.message());
        }
    }

    const std::size_t loopFrames = options.quick ? kQuickLoopFrames : kFullLoopFrames;
    const Fft fft(loopFrames);
    const PadSynth synth(fft, kSampleRate);
    const Mp3LoopEncoder::Settings encoderSettings;
    // Sized up front so that each job assigns only its own slot; the vector never grows while
    // threads use it, and no lock is needed.
    std::vector<std::vector<unsigned char>> encoded(chosen.size() * keys.size());
    std::mutex progressMutex;

    parallelFor(encoded.size(), options.jobs, [&](std::size_t job) {
        // Jobs are numbered timbre by timbre. If there were 12 keys, job 14 would be timbre 14 /
        // 12 = 1 and key 14 % 12 = 2.
        const PadTimbre& timbre = *chosen[job / keys.size()];
        const LibraryKey& key = keys[job % keys.size()];
        const std::string name = timbre.folder + "/" + key.files.front();
        // Seeds depend on the timbre's place in the catalogue, not in this build, so a quick
        // library's loops are shorter versions of the full library's.
        const std::uint64_t seed =
            RandomSource::derive(options.seed, catalogueIndex(&timbre) * 100 +
                                                   static_cast<std::uint64_t>(key.pitchClass));
        StereoBuffer loop = synth.render(timbre, key.pitchClass, seed, kTargetRmsDb);
        LoopPoint::rotate(loop, LoopPoint::steadiest(loop));
        std::vector<unsigned char> mp3 = Mp3LoopEncoder::encode(loop.left.data(), loop.right.data(),
                                                                loop.frames(), 1, encoderSettings);
        // A loop that does not decode to exactly its own length would tick at every repeat.
        const DecodedAudio decoded = AudioDecoder::decode(mp3);
        // Checked before anything is stored, so a loop that fails reaches neither the folder nor
        // the archive.
        if (decoded.audio.frames() != loopFrames || decoded.sampleRate != kSampleRate ||
            decoded.channels != 2) {
            throw std::runtime_error(name + " decodes to " +
                                     std::to_string(decoded.audio.frames()) +
                                     " frames instead of " + std::to_string(loopFrames));
        }
        writeFile(notesDir / timbre.folder / key.files.front(), mp3.data(), mp3.size());
        // The move comes after the file is written, since it gives up mp3's contents; the size
        // below is therefore read from the slot.
        encoded[job] = std::move(mp3);
        const std::lock_guard lock(progressMutex);
        progress << "  " << name << "  " << encoded[job].size() / 1024 << " KiB\n" << std::flush;
    });

    // parallelFor has joined its threads by now and rethrows a job's exception, so this point is
    // reached only with every slot filled.
    std::vector<std::string> folders;
    for (const auto* timbre : chosen) folders.push_back(timbre->folder);
    const auto notesJson = bytesOf(LibraryCatalogue::notesJson());
    const auto padsJson = bytesOf(LibraryCatalogue::padsJson(folders));
    writeFile(notesDir / "notes.json", notesJson.data(), notesJson.size());
    writeFile(notesDir / "pads.json", padsJson.data(), padsJson.size());

    // Written aside and renamed, so an interrupted build never leaves a half archive that a
    // cached run would take for a finished one.
    const fs::path archive = options.outDir / kArchiveName;
    // Kept in the same folder as the final archive, so the rename need not cross file systems.
    const fs::path partial = options.outDir / (std::string(kArchiveName) + ".partial");
    {
        ZipArchiveWriter zip(partial.string());
        zip.addFolder(kArchiveRoot);
        zip.addFile(std::string(kArchiveRoot) + "notes.json", notesJson, true);
        zip.addFile(std::string(kArchiveRoot) + "pads.json", padsJson, true);
        for (std::size_t t = 0; t < chosen.size(); ++t) {
            zip.addFolder(kArchiveRoot + chosen[t]->folder + "/");
            // t * keys.size() + k reverses the job split above, which pairs each name with its own
            // bytes whatever order the jobs finished in.
            for (std::size_t k = 0; k < keys.size(); ++k) {
                zip.addFile(kArchiveRoot + chosen[t]->folder + "/" + keys[k].files.front(),
                            encoded[t * keys.size() + k], false);
            }
        }
        // Closed explicitly so that a failure throws here, before the rename can replace an
        // earlier archive.
        zip.close();
    }
    fs::rename(partial, archive, error);
    if (error)
        throw std::runtime_error("cannot write " + archive.string() + ": " + error.message());

    BuildReport report;
    report.archive = archive;
    report.archiveBytes = fs::file_size(archive);
    // Counts the MP3 loops only, not the two JSON files.
    report.files = encoded.size();
    report.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return report;
}

}  // namespace velmora::soundlib
