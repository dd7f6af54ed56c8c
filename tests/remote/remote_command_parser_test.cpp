#include <gtest/gtest.h>

#include <QByteArray>

#include "remote/client_rate_limit.h"
#include "remote/remote_command_parser.h"
#include "remote/remote_request_rules.h"
#include "remote/remote_token.h"

namespace velmora {
namespace {

namespace is = stage_command;

struct Accepted {
    const char* message;
    StageCommand command;
};

TEST(RemoteCommandParser, ReadsEachCommandOfTheApi) {
    const Accepted cases[] = {
        {R"({"command": "next"})", is::NextSong{}},
        {R"({"command": "previous"})", is::PreviousSong{}},
        {R"({"command": "select", "index": 2})", is::SelectSong{2}},
        {R"({"index": 0, "command": "select"})", is::SelectSong{0}},
        {R"({"command": "start"})", is::StartClick{}},
        {R"({"command": "stop"})", is::StopClick{}},
        {R"({"command": "toggle_click"})", is::ToggleClick{}},
        {R"({"command": "stop_all"})", is::StopAll{}},
        {R"({"command": "tap"})", is::Tap{}},
        {R"({"command": "next_section"})", is::NextSection{}},
        {R"({"command": "restart_section"})", is::RestartSection{}},
        {R"({"command": "tempo", "bpm": 97})", is::SetTempo{97}},
        {R"({"command": "tempo", "bpm": 40.0})", is::SetTempo{40}},
        {R"({"command": "pad", "key": "Db"})", is::TogglePad{"Db"}},
    };
    for (const Accepted& c : cases) {
        const auto parsed = RemoteCommandParser::parse(QByteArray(c.message));
        const auto* command = std::get_if<StageCommand>(&parsed);
        ASSERT_NE(command, nullptr) << c.message;
        EXPECT_TRUE(*command == c.command) << c.message;
    }
}

TEST(RemoteCommandParser, RefusesAnythingElseWithAReason) {
    const char* refused[] = {
        "",
        "next",
        "{",
        "[]",
        R"(["next"])",
        R"({"command": "next"} {"command": "next"})",
        R"({})",
        R"({"command": 3})",
        R"({"command": "NEXT"})",
        R"({"command": "quit"})",
        R"({"command": "load", "path": "/etc/passwd"})",
        R"({"command": "next", "extra": 1})",
        R"({"command": "select"})",
        R"({"command": "select", "index": -1})",
        R"({"command": "select", "index": 1.5})",
        R"({"command": "select", "index": "1"})",
        R"({"command": "select", "index": 1e300})",
        R"({"command": "tempo", "bpm": 39})",
        R"({"command": "tempo", "bpm": 241})",
        R"({"command": "tempo", "bpm": null})",
        R"({"command": "pad", "key": "H"})",
        R"({"command": "pad", "key": "Db", "folder": "x"})",
        R"({"command": "pad", "key": ["Db"]})",
    };
    for (const char* message : refused) {
        const auto parsed = RemoteCommandParser::parse(QByteArray(message));
        const auto* why = std::get_if<QString>(&parsed);
        ASSERT_NE(why, nullptr) << message;
        EXPECT_FALSE(why->isEmpty());
        EXPECT_FALSE(why->contains(QStringLiteral("passwd"))) << "the reason repeats nothing";
    }
    const QByteArray large = R"({"command": "next", "pad": ")" +
                             QByteArray(RemoteCommandParser::kMaxMessageBytes, 'x') + R"("})";
    EXPECT_EQ(std::get<QString>(RemoteCommandParser::parse(large)),
              QStringLiteral("message too large"));
}

TEST(RemoteToken, IsRandomHexAndMatchesOnlyItself) {
    const RemoteToken first = RemoteToken::generate();
    const RemoteToken second = RemoteToken::generate();
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(first.hex().size(), 32);
    EXPECT_NE(first.hex(), second.hex());
    EXPECT_TRUE(first.matches(first.hex()));
    EXPECT_FALSE(first.matches(second.hex()));
    QByteArray oneOff = first.hex();
    oneOff[31] = oneOff[31] == '0' ? '1' : '0';
    EXPECT_FALSE(first.matches(oneOff));
    EXPECT_FALSE(first.matches(first.hex().left(31)));
    EXPECT_FALSE(first.matches(first.hex() + "0"));
    EXPECT_FALSE(first.matches(""));

    EXPECT_TRUE(RemoteToken::fromHex(first.hex()).matches(first.hex()));
    for (const char* stored :
         {"", "abc", "0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef0123456789abcdeg"}) {
        const RemoteToken token = RemoteToken::fromHex(stored);
        EXPECT_FALSE(token.isValid()) << stored;
        EXPECT_FALSE(token.matches(stored)) << "an empty token lets nobody in";
    }
}

TEST(RemoteRequestRules, ReadTheBearerAndTheOrigin) {
    EXPECT_EQ(RemoteRequestRules::bearerToken("Bearer abc"), "abc");
    EXPECT_EQ(RemoteRequestRules::bearerToken("Basic abc"), "");
    // The scheme's name in any case, as HTTP has it.
    EXPECT_EQ(RemoteRequestRules::bearerToken("bearer abc"), "abc");
    EXPECT_EQ(RemoteRequestRules::bearerToken("BEARER  abc "), "abc");
    EXPECT_EQ(RemoteRequestRules::bearerToken("Bearerabc"), "");
    EXPECT_EQ(RemoteRequestRules::bearerToken("Bearer"), "");
    EXPECT_EQ(RemoteRequestRules::bearerToken(""), "");
    EXPECT_TRUE(RemoteRequestRules::originAllowed("", "10.0.0.2:8765"));
    EXPECT_TRUE(RemoteRequestRules::originAllowed("http://10.0.0.2:8765", "10.0.0.2:8765"));
    EXPECT_FALSE(RemoteRequestRules::originAllowed("http://evil.example", "10.0.0.2:8765"));
    EXPECT_FALSE(RemoteRequestRules::originAllowed("http://10.0.0.2:8765.evil", "10.0.0.2:8765"));
    EXPECT_FALSE(RemoteRequestRules::originAllowed("null", "10.0.0.2:8765"));
    EXPECT_FALSE(RemoteRequestRules::originAllowed("http://10.0.0.2:8765", ""));
}

TEST(ClientRateLimit, ServesABurstThenTheSteadyRatePerClient) {
    ClientRateLimit limit(10.0, 5.0);
    const auto start = ClientRateLimit::Clock::now();
    int served = 0;
    for (int i = 0; i < 100; ++i) served += limit.allow(QStringLiteral("a"), start) ? 1 : 0;
    EXPECT_EQ(served, 5) << "the burst";
    EXPECT_TRUE(limit.allow(QStringLiteral("b"), start)) << "another client has its own bucket";
    EXPECT_FALSE(limit.allow(QStringLiteral("a"), start + std::chrono::milliseconds(50)));
    EXPECT_TRUE(limit.allow(QStringLiteral("a"), start + std::chrono::milliseconds(110)));
    served = 0;
    for (int i = 0; i < 100; ++i)
        served += limit.allow(QStringLiteral("a"), start + std::chrono::seconds(10)) ? 1 : 0;
    EXPECT_EQ(served, 5) << "refilled to the burst, never beyond";
}

}  // namespace
}  // namespace velmora
