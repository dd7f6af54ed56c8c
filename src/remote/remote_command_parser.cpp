/*
 * Turns one JSON message into a stage command or a short reason for refusing it. parse() checks
 * the size, then the syntax, then the command's name, then that command's fields and values, and
 * stops at the first failure. Commands without fields come from a table, while select, tempo and
 * pad each have a branch of their own. No state is kept between calls.
 */
#include "remote/remote_command_parser.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <array>
#include <cmath>
#include <limits>

#include "models/parameter_table.h"

namespace velmora {
namespace {

// The commands without fields, by name.
struct PlainCommand {
    const char* name;
    StageCommand command;
};
// Names are matched exactly, case included. Another command without fields needs a row here and a
// larger array size.
const std::array<PlainCommand, 9> kPlainCommands{{
    {"next", stage_command::NextSong{}},
    {"previous", stage_command::PreviousSong{}},
    {"start", stage_command::StartClick{}},
    {"stop", stage_command::StopClick{}},
    {"toggle_click", stage_command::ToggleClick{}},
    {"stop_all", stage_command::StopAll{}},
    {"tap", stage_command::Tap{}},
    {"next_section", stage_command::NextSection{}},
    {"restart_section", stage_command::RestartSection{}},
}};

// The pad keys a song can hold.
constexpr std::array<const char*, 12> kKeys{"C",  "Db", "D",  "Eb", "E",  "F",
                                            "Gb", "G",  "Ab", "A",  "Bb", "B"};

// Only the command's own fields besides "command".
bool hasOnlyFields(const QJsonObject& object, std::initializer_list<const char*> fields) {
    // This finds extra fields only. A missing one shows up later as an undefined value, which
    // fails the check of its type.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() == QLatin1String("command")) continue;
        bool known = false;
        for (const char* field : fields) known = known || it.key() == QLatin1String(field);
        if (!known) return false;
    }
    return true;
}

// A whole number within [low, high], written as a JSON number.
std::optional<int> wholeNumber(const QJsonValue& value, int low, int high) {
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined. 97 and 97.0 pass, 97.5 fails the floor test.
    if (!std::isfinite(number) || number != std::floor(number) || number < low || number > high)
        return std::nullopt;
    return static_cast<int>(number);
}

}  // namespace

RemoteCommandParser::Result RemoteCommandParser::parse(QByteArrayView message) {
    if (message.size() > kMaxMessageBytes) return QStringLiteral("message too large");
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(message.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QStringLiteral("not a JSON object");
    const QJsonObject object = document.object();
    const QJsonValue name = object.value(QLatin1String("command"));
    if (!name.isString()) return QStringLiteral("no command");
    const QString command = name.toString();

    for (const PlainCommand& plain : kPlainCommands) {
        if (command != QLatin1String(plain.name)) continue;
        // A known name with a stray field, such as {"command": "next", "index": 1}, is refused
        // rather than run without it.
        if (!hasOnlyFields(object, {})) return QStringLiteral("unexpected field");
        return plain.command;
    }
    if (command == QLatin1String("select")) {
        if (!hasOnlyFields(object, {"index"})) return QStringLiteral("unexpected field");
        // The upper bound only keeps the value within int; whether such a song exists is not
        // checked here. The test below is on the optional, not the number, so index 0 is accepted.
        const std::optional<int> index =
            wholeNumber(object.value(QLatin1String("index")), 0, std::numeric_limits<int>::max());
        if (!index) return QStringLiteral("index must be a whole number from 0");
        return stage_command::SelectSong{*index};
    }
    if (command == QLatin1String("tempo")) {
        if (!hasOnlyFields(object, {"bpm"})) return QStringLiteral("unexpected field");
        const std::optional<int> bpm = wholeNumber(object.value(QLatin1String("bpm")),
                                                   static_cast<int>(params::tempo.wholeMinimum()),
                                                   static_cast<int>(params::tempo.wholeMaximum()));
        if (!bpm) return QStringLiteral("bpm out of range");
        return stage_command::SetTempo{*bpm};
    }
    if (command == QLatin1String("pad")) {
        if (!hasOnlyFields(object, {"key"})) return QStringLiteral("unexpected field");
        const QJsonValue key = object.value(QLatin1String("key"));
        // A key that is not a string matches nothing and ends as unknown, and so does "C#", since
        // the table spells these keys with flats. The command is given the table's literal, which
        // lives as long as the program, not text from the message.
        for (const char* known : kKeys)
            if (key.isString() && key.toString() == QLatin1String(known))
                return stage_command::TogglePad{known};
        return QStringLiteral("unknown key");
    }
    return QStringLiteral("unknown command");
}

}  // namespace velmora
