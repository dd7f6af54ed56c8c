/*
 * Turns a setlist into indented JSON and back, and joins an imported list to the current one. On
 * the way out, write tests the song count, encodes, tests the byte count and only then hands the
 * bytes to AtomicFile. On the way in, read passes the bytes to decode, which tests the outer
 * object, format, version and song count before it converts a single song. A refusal travels as a
 * Reading without songs whose problem text is set. Nothing is remembered between calls, and merged
 * works on lists alone, without touching a file.
 */
#include "services/setlist_file.h"

#include <QFile>
#include <QFileInfo>
#include <set>

#include "platform/atomic_file.h"

namespace velmora {
namespace {

using Json = nlohmann::ordered_json;

// The text must not be empty: Reading::ok() looks at nothing else, so an empty one would pass as a
// setlist without songs.
SetlistFile::Reading refused(const QString& problem) {
    return SetlistFile::Reading{{}, problem};
}

QString notASetlist() {
    return QStringLiteral("O arquivo não é um setlist do Velmora.");
}

}  // namespace

QByteArray SetlistFile::encode(const std::vector<SetlistSong>& songs) {
    Json file = Json::object();
    // Json is the ordered kind, so keys are written in the order they are set here and the songs
    // come last.
    file["format"] = kFormat;
    file["version"] = kVersion;
    Json list = Json::array();
    for (const SetlistSong& song : songs) list.push_back(song.toJson());
    file["songs"] = std::move(list);
    // Indented: a musician may well open it to see what it holds.
    return QByteArray::fromStdString(file.dump(2, ' ', false, Json::error_handler_t::replace));
}

SetlistFile::Reading SetlistFile::decode(const QByteArray& bytes) {
    // A file of nothing but spaces and line breaks counts as empty too.
    if (bytes.trimmed().isEmpty()) return refused(QStringLiteral("O arquivo está vazio."));
    if (bytes.size() > kMaxBytes)
        return refused(QStringLiteral("O arquivo tem mais de 5 MB: não é um setlist."));
    // The last argument turns exceptions off: broken JSON comes back as a discarded value, which
    // the next line tests.
    const Json file = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (file.is_discarded() || !file.is_object()) return refused(notASetlist());
    const auto format = file.find("format");
    // The type is tested before get, which throws on a mismatch; no try block covers this part.
    if (format == file.end() || !format->is_string() || format->get<std::string>() != kFormat)
        return refused(notASetlist());
    const auto version = file.find("version");
    // 0 and 1.0 are refused here, while 2 passes on to the message about a newer format.
    if (version == file.end() || !version->is_number_integer() || version->get<std::int64_t>() < 1)
        return refused(notASetlist());
    if (version->get<std::int64_t>() > kVersion)
        return refused(QStringLiteral("O arquivo foi feito por uma versão mais nova do Velmora "
                                      "(formato %1); atualize o programa para abri-lo.")
                           .arg(version->get<std::int64_t>()));
    const auto songs = file.find("songs");
    if (songs == file.end() || !songs->is_array()) return refused(notASetlist());

    if (songs->size() > static_cast<std::size_t>(kMaxSongs))
        return refused(tooManySongs(songs->size(), "O arquivo"));

    Reading reading;
    int position = 0;
    for (const Json& element : *songs) {
        ++position;
        try {
            // Thrown inside the try so that a non-object ends in the same message as a song
            // fromJson rejects, with its position counted from 1.
            if (!element.is_object()) throw std::runtime_error("not an object");
            reading.songs.push_back(SetlistSong::fromJson(element));
        } catch (const std::exception&) {
            // One bad song refuses the file: half a setlist on stage is worse than none.
            return refused(
                QStringLiteral("A música %1 do arquivo está incompleta ou corrompida; nada foi "
                               "importado.")
                    .arg(position));
        }
    }
    return reading;
}

QString SetlistFile::tooManySongs(std::size_t count, const char* holder) {
    return QStringLiteral("%1 tem %2 músicas; um setlist pode ter no máximo %3.")
        .arg(QLatin1String(holder))
        .arg(count)
        .arg(kMaxSongs);
}

// What is written can always be read back: the same limits hold both ways.
bool SetlistFile::write(const QString& path, const std::vector<SetlistSong>& songs,
                        QString* problem) {
    if (songs.size() > static_cast<std::size_t>(kMaxSongs)) {
        if (problem) *problem = tooManySongs(songs.size(), "O setlist");
        return false;
    }
    const QByteArray bytes = encode(songs);
    // The limit applies to the finished text, indentation included, so it can be tested only after
    // encoding.
    if (bytes.size() > kMaxBytes) {
        if (problem)
            *problem = QStringLiteral(
                "O setlist passa de 5 MB e não poderia ser importado; "
                "nada foi gravado.");
        return false;
    }
    if (AtomicFile::write(path, bytes)) return true;
    if (problem) *problem = QStringLiteral("Não foi possível gravar %1.").arg(path);
    return false;
}

SetlistFile::Reading SetlistFile::read(const QString& path) {
    QFile file(path);
    // The size first: a huge file is refused without reading it into memory.
    if (QFileInfo(path).size() > kMaxBytes)
        return refused(QStringLiteral("O arquivo tem mais de 5 MB: não é um setlist."));
    if (!file.open(QIODevice::ReadOnly))
        return refused(QStringLiteral("Não foi possível abrir %1.").arg(path));
    // Asks for one byte past the limit: should the file have grown since its size was taken,
    // decode sees too many bytes and refuses it instead of parsing a cut text.
    return decode(file.read(kMaxBytes + 1));
}

QString SetlistFile::defaultFileName(const QDate& date) {
    return QStringLiteral("setlist-%1.%2")
        .arg(date.toString(Qt::ISODate), QString::fromLatin1(kSuffix));
}

std::vector<SetlistSong> SetlistFile::merged(const std::vector<SetlistSong>& current,
                                             const std::vector<SetlistSong>& imported, bool append,
                                             const std::function<std::string()>& newId) {
    std::vector<SetlistSong> result = append ? current : std::vector<SetlistSong>{};
    std::set<std::string> taken;
    for (const SetlistSong& song : result) taken.insert(song.id);
    for (SetlistSong song : imported) {
        // A clock-made id repeats within one tick; the count makes it unique all the same.
        for (int attempt = 1; taken.count(song.id) != 0; ++attempt) {
            // If newId gives "t" and "t" is taken, the song becomes "t-1"; if that is taken as
            // well, the next round tries "t-2".
            song.id = newId();
            if (taken.count(song.id) != 0) song.id += "-" + std::to_string(attempt);
        }
        // Recorded at once, so two imported songs sharing an id are told apart as well.
        taken.insert(song.id);
        result.push_back(std::move(song));
    }
    return result;
}

}  // namespace velmora
