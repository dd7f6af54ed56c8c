/*
 * Runs the whole pad import on real sound files and checks the result, the stored loops and the
 * notes folder. The suite makes one pack and one library, and each test imports into its own copy
 * of that library inside a temporary folder. Key A is made 40 cents flat on purpose, so an import
 * that is not confirmed stops to ask, and tests about anything else confirm in advance. Successful
 * imports are read back through the catalogue and the decoder; refused ones are compared with a
 * listing taken just before the run.
 */
#include "services/padpack/pad_pack_importer.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "audio/sound_decoder.h"
#include "pad_pack_fixture.h"
#include "services/notes_loader.h"
#include "services/padpack/pad_timbre_catalogue.h"
#include "support/session/zip_builder.h"

namespace velmora {
namespace {

using Status = PadImportResult::Status;

constexpr double kLibraryRmsDb = -20.0;
constexpr double kPackSeconds = 24.0;
constexpr int kFlatKey = 9;  // A, recorded 40 cents flat

struct PackFile {
    const char* name;
    int format;
};
constexpr int kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
// The position is the pitch class, which the tests use as an index, so the order must stay C to B.
// Spellings and formats are mixed so that one import covers many of each.
const PackFile kPack[12] = {{"01 - C.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                            {"Db Major.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                            {"D.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                            {"D sharp.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
                            {"Pad - E.mp3", kMp3},
                            {"F.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                            {"F#.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
                            {"G maj.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                            {"Ab.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
                            {"A.mp3", kMp3},
                            {"Bb.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                            {"B.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}};

// Copies only the files directly in the folder, not its subfolders. QFile::copy does not
// overwrite, so a file already at the destination stays as it is.
void copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::Files | QDir::Hidden))
        QFile::copy(entry.filePath(), to + '/' + entry.fileName());
}

// One pack and one library for the whole suite: making them is the slow part. Each test works
// on its own copies.
class PadPackImporterTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_shared = new QTemporaryDir;
        const QString pack = s_shared->filePath("pack");
        for (int key = 0; key < 12; ++key) {
            const double hz = test::keyFrequency(key, key == kFlatKey ? -40.0 : 0.0);
            // One file at 48 kHz: the library's rate is reached by conversion.
            const int rate = key == 2 ? 48000 : 44100;
            // The assertion leaves this function at the first file that fails, which works because
            // the function returns void.
            ASSERT_TRUE(test::writeSound(pack + '/' + kPack[key].name,
                                         test::padTone(hz, kPackSeconds, rate), rate,
                                         kPack[key].format))
                << kPack[key].name;
        }
        // A minor file next to the major Db: it must be reported apart and not compete for pitch
        // class 1.
        ASSERT_TRUE(test::writeSound(pack + "/C#m.wav", test::padTone(138.6, 2.0, 44100), 44100,
                                     SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        QFile readme(pack + "/Leia-me.txt");
        readme.open(QIODevice::WriteOnly);
        readme.write("pads");
        test::writeLibrary(s_shared->filePath("library"), kLibraryRmsDb);
    }
    static void TearDownTestSuite() { delete s_shared; }

    // Two calls, since copyFolder does not descend: the first brings the JSON files, the second
    // the loops of the library's timbre.
    void SetUp() override {
        copyFolder(s_shared->filePath("library"), notes());
        copyFolder(s_shared->filePath("library/Pad #0 Test"), notes() + "/Pad #0 Test");
    }

    QString notes() const { return m_dir.filePath("notes"); }
    static QString sharedPack() { return s_shared->filePath("pack"); }
    // For tests that alter the pack; sharedPack is for those that only read it. Calling this again
    // does not repair a file changed earlier, because existing files are not overwritten.
    QString packCopy() const {
        copyFolder(sharedPack(), m_dir.filePath("pack"));
        return m_dir.filePath("pack");
    }

    // Confirmed by default, as otherwise the flat A would end the run with a question. The cancel
    // flag here stays false throughout.
    PadImportResult import(const QString& source, bool confirmed = true,
                           const std::function<void(double)>& progress = {},
                           PadPackLimits limits = {}) const {
        const std::atomic<bool> cancelled{false};
        return PadPackImporter(notes()).run({source, "Meus Pads", confirmed, limits}, cancelled,
                                            progress);
    }

    static QTemporaryDir* s_shared;
    QTemporaryDir m_dir;
};
QTemporaryDir* PadPackImporterTest::s_shared = nullptr;

TEST_F(PadPackImporterTest, AKeyOffItsNameWaitsForTheMusicianThenImportsWhole) {
    // Taken before the first run, to prove that asking the question writes nothing to the notes
    // folder.
    const QStringList before = test::listing(notes());
    const PadImportResult asked = import(sharedPack(), false);
    ASSERT_EQ(asked.status, Status::needsConfirmation) << asked.message.toStdString();
    EXPECT_EQ(asked.message, QStringLiteral("Afina\u00e7\u00e3o diferente do nome em: A. "
                                            "Importar assim mesmo?"));
    EXPECT_EQ(test::listing(notes()), before);
    ASSERT_TRUE(asked.keys[kFlatKey].centsFromKey);
    EXPECT_NEAR(*asked.keys[kFlatKey].centsFromKey, -40.0, 3.0);
    EXPECT_EQ(asked.match.minorFiles.size(), 1U);

    std::vector<double> progress;
    const PadImportResult done =
        import(sharedPack(), true, [&](double p) { progress.push_back(p); });
    ASSERT_EQ(done.status, Status::imported) << done.message.toStdString();
    // Progress may repeat a value but must not go back, and it has to begin at exactly 0 and end
    // at exactly 1.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.front(), 0.0);
    EXPECT_EQ(progress.back(), 1.0);
    // The reference is measured from the library's own loops, so it may differ a little from the
    // -20 dB they were made at.
    EXPECT_NEAR(done.referenceRmsDb, kLibraryRmsDb, 0.5);

    const Catalogue catalogue = NotesLoader::readCatalogue(notes());
    ASSERT_FALSE(catalogue.usingDefaults);
    EXPECT_EQ(catalogue.padFolders, (std::vector<std::string>{"Pad #0 Test", "Meus Pads"}));
    for (int key = 0; key < 12; ++key) {
        const PadKeyReport& report = done.keys[static_cast<std::size_t>(key)];
        SCOPED_TRACE(report.file.toStdString());
        EXPECT_EQ(report.file, kPack[key].name);
        // The flat key is left out here because its -40 cents were already checked on the
        // unconfirmed run.
        if (key != kFlatKey) {
            EXPECT_NEAR(*report.centsFromKey, 0.0, 5.0);
        }
        EXPECT_LE(report.seam.seamStep, report.seam.largestInnerStep);
        EXPECT_GE(report.seam.seamLowestDb, report.seam.innerLowestDb - 1.0);
        // The stored loop, decoded as the pad player will: the library's level, its length.
        const std::string stored =
            (notes() + "/Meus Pads/" + QString::fromStdString(catalogue.notes[key].files[0]))
                .toStdString();
        const DecodedAudio audio = decodeAudioFile(stored, 0);
        // Also holds for D, whose source is at 48000 Hz.
        EXPECT_EQ(audio.sampleRate, 44100U);
        // One frame of tolerance covers the rounding of seconds to frames; a larger difference
        // would mean that the MP3 had gained or lost sound at its ends, which would be heard when
        // it loops.
        EXPECT_NEAR(static_cast<double>(audio.frames()), report.loopSeconds * 44100, 1.0);
        EXPECT_NEAR(stereoRmsDb(audio.samples.data(), audio.frames()), done.referenceRmsDb, 1.0);
    }
    EXPECT_TRUE(PadTimbreCatalogue(notes()).isImported("Meus Pads"));
    // Nothing of the work is left behind.
    EXPECT_TRUE(
        QDir(notes()).entryList({".importing-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

// Agreed to, a pack without a key is imported with the others; that key has no file.
TEST_F(PadPackImporterTest, AMissingKeyTheMusicianAcceptsIsLeftOut) {
    const QString pack = packCopy();
    ASSERT_TRUE(QFile::remove(pack + "/Bb.wav"));
    PadImportRequest request{pack, "Meus Pads", true, {}};
    // Confirming covers the tuning question only; a missing key needs this second consent, and
    // without it the same pack is refused, as the first bad pack below shows.
    request.acceptMissingKeys = true;
    const std::atomic<bool> cancelled{false};
    const PadImportResult result = PadPackImporter(notes()).run(request, cancelled);
    ASSERT_EQ(result.status, Status::imported) << result.message.toStdString();
    ASSERT_EQ(result.keys.size(), 11u);
    // With a key left out, a position in keys need not equal the pitch class, so the field is read
    // instead.
    for (const PadKeyReport& key : result.keys) EXPECT_NE(key.pitchClass, 10);
    const QStringList stored = QDir(notes() + "/Meus Pads").entryList({"*.mp3"});
    EXPECT_EQ(stored.size(), 11);
    // The pack calls this key Bb, but stored loops take the library's file names, so A#.mp3 is the
    // one to look for.
    EXPECT_FALSE(stored.contains(QStringLiteral("A#.mp3")));
    EXPECT_EQ(NotesLoader::readCatalogue(notes()).padFolders,
              (std::vector<std::string>{"Pad #0 Test", "Meus Pads"}));
}

TEST_F(PadPackImporterTest, ImportsFromAZipAndRenamesAndRemovesOnlyItsOwnTimbres) {
    std::vector<test::ZipEntry> entries;
    for (const PackFile& file : kPack) {
        QFile source(sharedPack() + '/' + file.name);
        source.open(QIODevice::ReadOnly);
        // The entries sit in a folder inside the zip, so keys must be found below its top level
        // too.
        entries.push_back({QStringLiteral("Pack/") + file.name, source.readAll()});
    }
    const QString zip = m_dir.filePath("pack.zip");
    QFile out(zip);
    out.open(QIODevice::WriteOnly);
    out.write(test::makeZip(entries));
    // Flushes the bytes to disk before the import opens the zip by its path.
    out.close();
    ASSERT_EQ(import(zip).status, Status::imported);

    // The steps below build on each other: the refused rename leaves the name Meus Pads for the
    // next one, and the removal needs the new name. An empty optional means success, otherwise it
    // holds the message for the user.
    const PadTimbreCatalogue timbres(notes());
    EXPECT_EQ(timbres.rename("Meus Pads", "Pad #0 Test"),
              QStringLiteral("J\u00e1 existe um timbre com esse nome."));
    EXPECT_EQ(timbres.rename("Meus Pads", "Ambiente"), std::nullopt);
    EXPECT_EQ(timbres.remove("Pad #0 Test"),
              QStringLiteral("Esse timbre n\u00e3o pode ser removido."));
    EXPECT_EQ(NotesLoader::readCatalogue(notes()).padFolders,
              (std::vector<std::string>{"Pad #0 Test", "Ambiente"}));
    EXPECT_TRUE(QFileInfo(notes() + "/Ambiente/C.mp3").isFile());
    EXPECT_EQ(timbres.remove("Ambiente"), std::nullopt);
    EXPECT_EQ(NotesLoader::readCatalogue(notes()).padFolders,
              (std::vector<std::string>{"Pad #0 Test"}));
    EXPECT_FALSE(QFileInfo::exists(notes() + "/Ambiente"));
}

// The bytes need not form a valid zip. The file is closed when this returns, so the caller can
// open the path at once.
QString writeZip(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// Each bad pack is refused with its message, and the notes folder is left exactly as it was.
TEST_F(PadPackImporterTest, BadPacksLeaveTheNotesFolderUnchanged) {
    struct Case {
        const char* what;
        // A function and not a ready path, because all cases use the same pack folder and each
        // must build its pack after the previous one is cleared.
        std::function<QString()> makeSource;  // returns the pack to import
        QString message;
        PadPackLimits limits = {};
        std::function<void(std::atomic<bool>&, double)> onProgress = {};
    };
    const auto pack = [this] { return packCopy(); };
    const std::vector<Case> cases = {
        {"a missing key",
         [&] {
             const QString p = pack();
             QFile::remove(p + "/Bb.wav");
             return p;
         },
         QStringLiteral("Falta o tom A#.")},
        {"an unreadable key",
         [&] {
             const QString p = pack();
             QFile f(p + "/F.wav");
             f.open(QIODevice::WriteOnly | QIODevice::Truncate);
             f.write("not a sound at all");
             return p;
         },
         QStringLiteral("N\u00e3o foi poss\u00edvel ler \u201cF.wav\u201d.")},
        {"a truncated key",
         [&] {
             // The first half is kept, so the file still begins as FLAC and then ends early. That
             // is told apart from the previous case, where nothing in the file is sound.
             const QString p = pack();
             QFile f(p + "/B.flac");
             f.resize(f.size() / 2);
             return p;
         },
         QStringLiteral("O arquivo \u201cB.flac\u201d est\u00e1 danificado ou incompleto.")},
        {"a zip climbing out of its folder",
         [&] {
             return writeZip(m_dir.filePath("climb.zip"),
                             test::makeZip({{"Pack/C.wav", "x"}, {"../../C#.wav", "x"}}));
         },
         QStringLiteral("O zip tem caminhos que saem da pasta e foi recusado.")},
        {"a zip declaring too much",
         [&] {
             // Twelve entries of 3 MiB make 36 MiB, above both byte limits given below, 8 and 16
             // MiB, while a single entry is under either. Only the sum can cause the refusal.
             QByteArray zeros(3 * 1024 * 1024, '\0');
             std::vector<test::ZipEntry> entries;
             for (const PackFile& f : kPack) entries.push_back({f.name, zeros});
             return writeZip(m_dir.filePath("bomb.zip"), test::makeZip(entries));
         },
         QStringLiteral("O zip descompactado fica grande demais e foi recusado."),
         PadPackLimits{500, 8 << 20, 16 << 20}},
        {"a zip inflating past what it declared",
         [&] {
             // The same 36 MiB, but no size stands ahead of an entry's data, so the excess has to
             // be noticed without relying on those headers.
             QByteArray zeros(3 * 1024 * 1024, '\0');
             std::vector<std::pair<QString, QByteArray>> entries;
             for (const PackFile& f : kPack) entries.emplace_back(f.name, zeros);
             return writeZip(m_dir.filePath("stream-bomb.zip"), test::zipWithoutSizes(entries));
         },
         QStringLiteral("O zip descompactado fica grande demais e foi recusado."),
         PadPackLimits{500, 8 << 20, 16 << 20}},
        {"not a zip", [&] { return writeZip(m_dir.filePath("pack.zip"), "PK\3\4 broken"); },
         QStringLiteral("O arquivo zip est\u00e1 danificado.")},
        {"a folder of 10,000 files",
         [&] {
             const QString p = pack();
             // Each temporary QFile closes at the end of its statement and leaves an empty file.
             // None of them is audio, so the limit of 500 counts files of every kind.
             for (int i = 0; i < 10000; ++i)
                 QFile(p + QStringLiteral("/x%1.txt").arg(i)).open(QIODevice::WriteOnly);
             return p;
         },
         QStringLiteral("O pacote tem arquivos demais (m\u00e1ximo 500).")},
        {"a 2 GB key",
         [&] {
             const QString p = pack();
             QFile f(p + "/Bb.wav");
             // The shift is done in 64 bits because 2 << 30 does not fit a 32-bit int. The result,
             // 2048 MB, is twice the default limit named in the message.
             f.resize(qint64{2} << 30);  // sparse: takes no room
             return p;
         },
         QStringLiteral(
             "O arquivo \u201cBb.wav\u201d \u00e9 grande demais (m\u00e1ximo 1024 MB).")},
        {"cancelled while keys are made",
         pack,
         QStringLiteral("Importa\u00e7\u00e3o cancelada."),
         {},
         [](std::atomic<bool>& cancelled, double p) {
             // Sets the flag from inside the run, once a fifth of the progress is passed, so work
             // already begun has to be cleaned up as well.
             if (p > 0.2) cancelled = true;
         }},
        // Last: the folder it makes stays.
        {"a name already taken",
         [&] {
             QDir().mkpath(notes() + "/Meus Pads");
             return pack();
         },
         QStringLiteral("J\u00e1 existe um timbre com esse nome.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, packCopy would keep the previous case's damaged or extra files, and the
        // wrong message would appear.
        QDir(m_dir.filePath("pack")).removeRecursively();
        const QString source = c.makeSource();
        // Listed after makeSource, since the last case adds a folder to the notes itself and that
        // folder belongs to the expected state.
        const QStringList before = test::listing(notes());
        std::atomic<bool> cancelled{false};
        const auto progress = [&](double p) {
            if (c.onProgress) c.onProgress(cancelled, p);
        };
        // Confirmed, so that the flat A cannot turn an expected failure into a question.
        const PadImportResult result = PadPackImporter(notes()).run(
            {source, "Meus Pads", true, c.limits}, cancelled, progress);
        EXPECT_EQ(result.status, Status::failed);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(test::listing(notes()), before);
    }
}

}  // namespace
}  // namespace velmora
