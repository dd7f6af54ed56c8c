/*
 * Imports a pack of pad recordings as a new timbre in the notes folder. A run first checks
 * everything that needs no decoding (name, matched keys, catalogue), then gathers the chosen files
 * in a staging folder, measures the level of the existing timbres and lets worker threads turn
 * each key into an MP3 loop. Only when all the keys are done, and any doubtful tuning is
 * confirmed, is the finished folder handed to the timbre catalogue. Until then everything is
 * written inside staging, so a failed or cancelled run adds no timbre. Workers share the result,
 * the counters and the first failure.
 */
#include "services/padpack/pad_pack_importer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

#include "audio/mp3_loop_encoder.h"
#include "audio/sound_decoder.h"
#include "services/notes_loader.h"
#include "services/padpack/pad_import_error.h"
#include "services/padpack/pad_key_preparer.h"
#include "services/padpack/pad_timbre_catalogue.h"

namespace velmora {
namespace {

constexpr int kWorkers = 2;  // keys decoded at once
// Shares of the progress bar: listing and unpacking, the keys, moving in.
constexpr double kUnpackedShare = 0.1;
// The remaining 0.05 is reported in one step, once the timbre is in place.
constexpr double kKeysShare = 0.85;

QString keyList(const std::vector<int>& keys) {
    QStringList names;
    for (const int key : keys) names << QString::fromStdString(PadPackMatcher::keyName(key));
    return names.join(QStringLiteral(", "));
}

// As the library stores its pads: the encoder's defaults are the library's.
std::vector<unsigned char> encodeLoop(const SampleBuffer& loop) {
    // Left and right are passed as pointers one sample apart with a stride of 2, so the
    // interleaved loop needs no copy; the frame count is therefore half the sample count.
    Mp3LoopEncoder::Settings settings;
    settings.sampleRate = static_cast<int>(PadKeyPreparer::kSampleRate);
    return Mp3LoopEncoder::encode(loop.data(), loop.data() + 1, loop.size() / 2, 2, settings);
}

// The file name each pitch class is stored under, as the catalogue's notes list them.
std::map<int, QString> storedNames(const Catalogue& catalogue) {
    std::map<int, QString> names;
    for (const Note& note : catalogue.notes) {
        const auto key = PadPackMatcher::keyOf(note.id);
        if (key && !key->minor && !note.files.empty() && !names.contains(key->pitchClass))
            names[key->pitchClass] = QString::fromStdString(note.files.front());
    }
    return names;
}

// Clears what an interrupted import left behind. It deletes every folder with the staging prefix,
// so it has to run before run creates its own.
void removeStaleStaging(const QString& root) {
    const QDir folder(root);
    for (const QString& name :
         folder.entryList({QString::fromLatin1(PadPackImporter::kStagingPrefix) + '*'},
                          QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        QDir(folder.filePath(name)).removeRecursively();
    }
}

}  // namespace

PadPackImporter::PadPackImporter(QString notesFolder) : m_notesFolder(std::move(notesFolder)) {}

// Estimates the library's level from one file per note instead of decoding every timbre in full.
// Notes take the folders in turn: with 3 folders, notes 0, 3 and 6 are read from the first, 1, 4
// and 7 from the second. The result is the plain mean of the dB values, or nullopt when there is
// no built-in folder or nothing could be decoded.
std::optional<double> PadPackImporter::measureBuiltInLoudness(const QString& notesFolder) {
    const Catalogue catalogue = NotesLoader::readCatalogue(notesFolder);
    const PadTimbreCatalogue timbres(notesFolder);
    std::vector<QString> folders;
    // Imported timbres are left out: the peak ceiling may have kept them quieter, and each import
    // would then shift the reference for the next.
    for (const std::string& folder : catalogue.padFolders) {
        if (!timbres.isImported(QString::fromStdString(folder)))
            folders.push_back(QString::fromStdString(folder));
    }
    if (folders.empty()) return std::nullopt;
    double sum = 0.0;
    int measured = 0;
    for (std::size_t k = 0; k < catalogue.notes.size(); ++k) {
        const QString folder = folders[k % folders.size()];
        for (const std::string& file : catalogue.notes[k].files) {
            const QString path = notesFolder + '/' + folder + '/' + QString::fromStdString(file);
            if (!QFileInfo(path).isFile()) continue;
            try {
                const DecodedAudio audio =
                    decodeAudioFile(QFile::encodeName(path).toStdString(), 0);
                sum += stereoRmsDb(audio.samples.data(), audio.frames());
                ++measured;
            } catch (const std::exception&) {
                // A damaged built-in sound says nothing about the library's level.
            }
            // Only the first file that exists is tried, even if decoding it failed; a missing one
            // moves on to the next name.
            break;
        }
    }
    if (measured == 0) return std::nullopt;
    return sum / measured;
}

// Runs on the calling thread and blocks until the workers have ended. Standard exceptions become a
// failed result with a message, so callers look at the status; keys and match may be partly filled
// by then.
PadImportResult PadPackImporter::run(const PadImportRequest& request,
                                     const std::atomic<bool>& cancelled,
                                     const std::function<void(double)>& progress) const {
    PadImportResult result;
    std::mutex reportLock;
    // Both workers report, so the lock keeps the callback from being entered twice at once. It may
    // still be called from a worker thread, and must not wait for the thread that called run.
    const auto report = [&](double fraction) {
        if (!progress) return;
        const std::lock_guard lock(reportLock);
        progress(fraction);
    };
    const auto checkCancelled = [&] {
        if (cancelled.load())
            throw PadImportError(QStringLiteral("Importa\u00e7\u00e3o cancelada."));
    };
    try {
        report(0.0);
        const QString root = QFileInfo(m_notesFolder).canonicalFilePath();
        if (root.isEmpty())
            throw PadImportError(QStringLiteral("A pasta de notas n\u00e3o existe."));
        const PadTimbreCatalogue timbres(root);
        if (auto problem = timbres.checkNewName(request.timbreName)) throw PadImportError(*problem);
        const Catalogue catalogue = NotesLoader::readCatalogue(root);
        const std::map<int, QString> targets = storedNames(catalogue);

        const PadPackSource source(request.source, request.limits);
        result.match = PadPackMatcher::match(source.names());
        const bool anyKey = std::any_of(result.match.keys.begin(), result.match.keys.end(),
                                        [](const auto& key) { return key.has_value(); });
        if (!anyKey) {
            throw PadImportError(
                QStringLiteral("Nenhum arquivo de pad com tom no nome foi encontrado."));
        }
        if (const std::vector<int> missing = result.match.missingKeys();
            !missing.empty() && !request.acceptMissingKeys) {
            throw PadImportError(missing.size() == 1
                                     ? QStringLiteral("Falta o tom %1.").arg(keyList(missing))
                                     : QStringLiteral("Faltam os tons %1.").arg(keyList(missing)));
        }
        // All keys are checked, even those the pack lacks, so targets.at cannot fail later inside
        // a worker.
        for (int key = 0; key < PadPackMatch::kKeys; ++key) {
            if (!targets.contains(key)) {
                throw PadImportError(
                    QStringLiteral("O cat\u00e1logo de notas est\u00e1 incompleto."));
            }
        }
        checkCancelled();

        removeStaleStaging(root);
        // Inside the notes folder, so the finished timbre moves in by one rename; removed with
        // all it holds however this returns.
        QTemporaryDir staging(root + '/' + QString::fromLatin1(kStagingPrefix) + "XXXXXX");
        const QString unpackFolder = staging.path() + QStringLiteral("/pack");
        const QString timbreFolder = staging.path() + QStringLiteral("/timbre");
        // Validity is tested first, so no folders are made from the path of a staging folder that
        // could not be created.
        if (!staging.isValid() || !QDir().mkpath(unpackFolder) || !QDir().mkpath(timbreFolder)) {
            throw PadImportError(
                QStringLiteral("N\u00e3o foi poss\u00edvel gravar na pasta de notas."));
        }
        // Both lists skip missing keys and stay in key order. A worker's index counts positions in
        // present: if the pack has only keys 0, 4 and 7, index 1 means key 4 and fills
        // result.keys[1].
        std::vector<int> present;
        std::vector<std::string> chosen;
        for (int key = 0; key < PadPackMatch::kKeys; ++key) {
            if (const auto& name = result.match.keys[static_cast<std::size_t>(key)]) {
                present.push_back(key);
                chosen.push_back(*name);
            }
        }
        const int keyCount = static_cast<int>(present.size());
        const std::map<std::string, QString> paths =
            source.materialise(chosen, unpackFolder, cancelled);
        report(kUnpackedShare);

        // Measured once, before the workers start, so all the keys aim at the same level.
        result.referenceRmsDb = measureBuiltInLoudness(root).value_or(kFallbackReferenceDb);

        // Sized before the threads start: each worker then writes only the elements it has
        // claimed, and no lock or reallocation is involved.
        result.keys.resize(present.size());
        std::atomic<int> next{0};
        std::atomic<int> done{0};
        std::atomic<bool> stop{false};
        std::exception_ptr failure;
        std::mutex failureLock;
        const auto work = [&] {
            // The atomic increment gives each index to one worker only. A stop is noticed between
            // keys, so the other worker finishes or abandons its current key by itself.
            for (int index = next++; index < keyCount && !stop.load(); index = next++) {
                const int key = present[static_cast<std::size_t>(index)];
                try {
                    const std::string& name = *result.match.keys[static_cast<std::size_t>(key)];
                    const QString display = QString::fromStdString(name);
                    PreparedKey prepared = PadKeyPreparer::prepare(
                        paths.at(name), display, key, result.referenceRmsDb, cancelled);
                    const std::vector<unsigned char> mp3 = encodeLoop(prepared.loop);
                    const auto size = static_cast<qint64>(mp3.size());
                    // QSaveFile puts the file under its final name only at commit, so a failed
                    // write leaves no half-written pad there.
                    QSaveFile out(timbreFolder + '/' + targets.at(key));
                    if (!out.open(QIODevice::WriteOnly) ||
                        out.write(reinterpret_cast<const char*>(mp3.data()), size) != size ||
                        !out.commit()) {
                        throw PadImportError(
                            QStringLiteral("N\u00e3o foi poss\u00edvel gravar na pasta de notas."));
                    }
                    // An unpacked copy is only needed until its key is made.
                    if (source.isZip()) QFile::remove(paths.at(name));
                    PadKeyReport& keyReport = result.keys[static_cast<std::size_t>(index)];
                    keyReport.pitchClass = key;
                    keyReport.file = display;
                    keyReport.fileSeconds = prepared.fileSeconds;
                    keyReport.loopStartSeconds = prepared.loopStartSeconds;
                    keyReport.loopSeconds = prepared.loopSeconds;
                    keyReport.sourceRmsDb = prepared.sourceRmsDb;
                    keyReport.rmsDb = prepared.rmsDb;
                    keyReport.seam = prepared.seam;
                    if (prepared.pitch) {
                        keyReport.fundamentalHz = prepared.pitch->fundamentalHz;
                        keyReport.centsFromKey = prepared.pitch->centsFromKey;
                        // Sharp and flat count alike. A key without a pitch estimate is not
                        // flagged, so it does not ask for confirmation.
                        keyReport.offPitch = std::abs(prepared.pitch->centsFromKey) > kMaxCentsOff;
                    }
                    // Counts finished keys, not the index, as keys may end out of order: 6 of 12
                    // done gives 0.1 + 0.85 * 6 / 12 = 0.525.
                    report(kUnpackedShare + kKeysShare * (++done) / keyCount);
                } catch (...) {
                    // An exception leaving a thread function would end the program, so it is
                    // stored here and rethrown after the join. The first failure is kept; later
                    // ones are dropped.
                    const std::lock_guard lock(failureLock);
                    if (!failure) failure = std::current_exception();
                    stop = true;
                }
                if (cancelled.load()) stop = true;
            }
        };
        std::vector<std::thread> workers;
        for (int i = 0; i < kWorkers; ++i) workers.emplace_back(work);
        for (std::thread& worker : workers) worker.join();
        if (failure) std::rethrow_exception(failure);
        // A cancel seen between keys stops the workers without a failure, leaving some reports
        // unfilled; this check keeps them from being used.
        checkCancelled();

        std::vector<int> offPitch;
        for (const PadKeyReport& key : result.keys) {
            if (key.offPitch) offPitch.push_back(key.pitchClass);
        }
        // Returning here deletes staging with the finished loops. After the musician agrees, the
        // caller runs the whole import again with confirmedOffPitch set; the reports stay in the
        // result.
        if (!offPitch.empty() && !request.confirmedOffPitch) {
            result.status = PadImportResult::Status::needsConfirmation;
            result.message =
                QStringLiteral("Afina\u00e7\u00e3o diferente do nome em: %1. Importar assim mesmo?")
                    .arg(keyList(offPitch));
            return result;
        }

        // The marker holds the source's file name and is written before the move, so the timbre
        // never appears in the library without it.
        QFile marker(timbreFolder + '/' + PadTimbreCatalogue::kMarkerName);
        if (!marker.open(QIODevice::WriteOnly) ||
            marker.write(QFileInfo(request.source).fileName().toUtf8()) < 0) {
            throw PadImportError(
                QStringLiteral("N\u00e3o foi poss\u00edvel gravar na pasta de notas."));
        }
        marker.close();
        QDir(unpackFolder).removeRecursively();
        // Last chance to cancel: once add has begun, the flag is no longer read here.
        checkCancelled();
        if (auto problem = timbres.add(timbreFolder, request.timbreName)) {
            throw PadImportError(*problem);
        }
        report(1.0);
        result.status = PadImportResult::Status::imported;
    } catch (const PadImportError& error) {
        // PadImportError is itself a std::exception, so this handler must come first or its
        // message would be replaced by the general one.
        result.status = PadImportResult::Status::failed;
        result.message = error.message();
    } catch (const std::exception&) {
        result.status = PadImportResult::Status::failed;
        result.message = QStringLiteral("A importa\u00e7\u00e3o falhou.");
    }
    return result;
}

}  // namespace velmora
