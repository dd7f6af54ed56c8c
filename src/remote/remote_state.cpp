/*
 * Builds the JSON snapshot of the stage session that the remote shows. One entry point gathers the
 * fields, taking single values straight from the session and leaving the songs, keys, heard
 * section and stored map to the helpers above it, which only read. Absent values have fixed forms
 * a client can test for: -1 for the armed song or the beat, null for a key or the heard section,
 * an empty array for a song without a map.
 */
#include "remote/remote_state.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "models/metre.h"
#include "services/notes_loader.h"
#include "session/setlist_session.h"
#include "session/stage_session.h"

namespace velmora {
namespace {

QString metreName(const AppConfig& config) {
    const std::string_view name = metreInfo(config.effectiveMetre()).name;
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QJsonValue textOrNull(const std::optional<std::string>& text) {
    // Null keeps an absent key distinct from one that is an empty string.
    return text ? QJsonValue(QString::fromStdString(*text)) : QJsonValue(QJsonValue::Null);
}

QJsonArray songsOf(const SetlistSession& setlist) {
    QJsonArray songs;
    // No index is written with a song, so its place in the array is all that tells a client its
    // position in the setlist.
    for (const SongRef& song : setlist.songs()) {
        songs.append(QJsonObject{{QStringLiteral("name"), QString::fromStdString(song->name)},
                                 {QStringLiteral("tempo"), static_cast<qint64>(song->config.bpm)},
                                 {QStringLiteral("metre"), metreName(song->config)},
                                 {QStringLiteral("key"), textOrNull(song->config.noteId)}});
    }
    return songs;
}

QJsonArray keysOf(const StageSession& session) {
    QJsonArray keys;
    for (const Note& note : session.catalogue().notes())
        keys.append(QJsonObject{{QStringLiteral("id"), QString::fromStdString(note.id)},
                                {QStringLiteral("name"), QString::fromStdString(note.cifra)}});
    return keys;
}

// Where the click map is heard; null while none plays.
QJsonValue sectionOf(const StageSession& session) {
    const std::optional<HeardSection>& position = session.currentSection();
    if (!position) return QJsonValue::Null;
    return QJsonObject{{QStringLiteral("index"), position->index},
                       {QStringLiteral("name"), QString::fromStdString(position->name)},
                       {QStringLiteral("bar"), position->bar},
                       {QStringLiteral("bars"), position->bars}};
}

// The song's map as it is stored; empty for a song without one.
QJsonArray sectionsOf(const AppConfig& config) {
    QJsonArray sections;
    // Each section is dumped to text and parsed again, which turns it into Qt's JSON types and
    // leaves the field names to SongSection. Text that did not parse would yield an empty object.
    for (const SongSection& section : config.sections)
        sections.append(
            QJsonDocument::fromJson(QByteArray::fromStdString(section.toJson().dump())).object());
    return sections;
}

}  // namespace

QJsonObject RemoteState::of(const StageSession& session) {
    const AppConfig& config = session.config();
    // Read once, so that the test and the value written below agree. A beat still held after the
    // metronome stops is not sent: with 2 held and nothing running, the client gets -1.
    const std::optional<int> beat = session.currentBeat();
    return QJsonObject{
        {QStringLiteral("songs"), songsOf(session.setlist())},
        {QStringLiteral("active"), session.setlist().activeIndex()},
        {QStringLiteral("armed"), session.armedIndex().value_or(-1)},
        {QStringLiteral("tempo"), static_cast<qint64>(config.bpm)},
        {QStringLiteral("metre"), metreName(config)},
        {QStringLiteral("beatsPerBar"), metreInfo(config.effectiveMetre()).beats},
        {QStringLiteral("running"), session.metronomeRunning()},
        {QStringLiteral("beat"), session.metronomeRunning() && beat ? *beat : -1},
        {QStringLiteral("padKey"), textOrNull(session.currentNoteId())},
        {QStringLiteral("keys"), keysOf(session)},
        {QStringLiteral("section"), sectionOf(session)},
        {QStringLiteral("sections"), sectionsOf(config)},
    };
}

}  // namespace velmora
