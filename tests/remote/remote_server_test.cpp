// The remote on loopback, over the whole program playing on a card that keeps real time: what
// a phone with the link may do, and what everyone else gets, which is nothing.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWebSocket>
#include <cstdio>

#include <QFile>

#include "loopback_client.h"
#include "services/setlist_storage.h"
#include "session/setlist_session.h"
#include "stage/stage_remote.h"
#include "support/session/temp_home.h"
#include "support/stage/paced_stage.h"

namespace velmora::test {
namespace {

// Drives a StageRemote over loopback while a PacedStage plays, checking both the answers on the
// wire and the state of the stage behind them. The fixture writes the remote's settings and three
// songs into the store, builds the stage on it, then reads back the token the remote keeps there.
// Well-formed traffic goes through Qt's HTTP and WebSocket clients; the flood and the hand-written
// requests use raw sockets, where bytes and timing can be controlled. Waiting is done with a
// running event loop, so the program in the same process can go on working meanwhile.
constexpr int kWaitMs = 10000;

// Listening on port 0 lets the system choose a port. Its number is read before the probe goes out
// of scope, whose destructor stops listening and leaves the port for the remote to bind.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A status of 0 means no HTTP answer came at all, which the test of the switched-off remote relies
// on.
struct Reply {
    int status = 0;
    QByteArray body;
    // Matches the name byte for byte as call() stored it; a header that did not come gives an
    // empty array.
    QByteArray header(const char* name) const { return headers.value(name); }
    QHash<QByteArray, QByteArray> headers;
};

class RemoteServerTest : public ::testing::Test {
  protected:
    // The settings and the songs must be in the store before the stage is built on it. A failed
    // ASSERT here keeps the test body from running on a half-built fixture.
    void SetUp() override {
        port = freePort();
        store.setBoolean(QString::fromLatin1(StageRemote::kEnabledKey), true);
        store.setText(QString::fromLatin1(StageRemote::kInterfaceKey), QStringLiteral("lo"));
        store.setInteger(QString::fromLatin1(StageRemote::kPortKey), port);
        // Indices 0, 1 and 2 in this order. The tests count on them, and look for the names to see
        // whether a refusal gave anything away.
        ASSERT_TRUE(SetlistStorage(store).save({SetlistSong{"a", "Alvorada", AppConfig{}, {}},
                                                SetlistSong{"b", "Brisa", AppConfig{}, {}},
                                                SetlistSong{"c", "Cume", AppConfig{}, {}}}));
        // The songs appear in the state only after some turns of the event loop, so their number
        // is polled rather than read straight after construction.
        stage = std::make_unique<PacedStage>(store);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return stage->state.setlist().songs().size() == 3; }, kWaitMs));
        remote = stage->remote;
        ASSERT_TRUE(remote->listening()) << remote->problem().toStdString();
        // SetUp writes no token, so the one found here was put there by the program; an absent one
        // becomes an empty string and fails the length check.
        token = store.text(QString::fromLatin1(StageRemote::kTokenKey)).value_or(QString());
        ASSERT_EQ(token.size(), 32);
        base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    }

    // The borrowed pointer is cleared before the stage goes, so nothing is reached through it
    // afterwards. The stage is destroyed while the store it was built on still exists.
    void TearDown() override {
        remote = nullptr;
        stage.reset();
    }

    // Sends one request and blocks in a nested event loop until the reply finishes or kWaitMs
    // passes. The timer has the loop as its context, so it cannot fire once the loop is gone.
    Reply call(const QByteArray& method, const QString& path,
               const QList<QPair<QByteArray, QByteArray>>& headers = {},
               const QByteArray& body = {}) {
        QNetworkRequest request(QUrl(base + path));
        for (const auto& [name, value] : headers) request.setRawHeader(name, value);
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* reply = network.sendCustomRequest(request, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
        loop.exec();
        Reply result;
        // Without a response the attribute is an invalid QVariant, and toInt() turns that into 0.
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reply->readAll();
        // Body and headers are copied out, so the result stays valid after the reply is deleted.
        for (const auto& [name, value] : reply->rawHeaderPairs()) result.headers[name] = value;
        reply->deleteLater();
        return result;
    }

    QPair<QByteArray, QByteArray> bearer(const QString& which) const {
        return {"Authorization", "Bearer " + which.toLatin1()};
    }

    // A socket that opened and showed `shown` as its first message; what it heard after.
    struct Listener {
        // The socket's handlers hold a raw pointer to the Listener, so it has to stay at one
        // address; listen() therefore creates it on the heap and hands out a unique_ptr.
        std::unique_ptr<QWebSocket> socket = std::make_unique<QWebSocket>();
        QList<QJsonObject> heard;
        bool closed = false;
    };
    // Opens the event socket and sends the token as its first message, not in the address or a
    // header. It returns without waiting for a verdict: callers watch heard for admission and
    // closed for refusal. An empty token sends nothing, and an empty origin leaves the header out.
    std::unique_ptr<Listener> listen(const QString& shown, const QString& origin = {}) {
        auto listener = std::make_unique<Listener>();
        Listener* raw = listener.get();
        // Text that is not a JSON object is still recorded, as an empty object, so an empty heard
        // means that no text message came.
        QObject::connect(raw->socket.get(), &QWebSocket::textMessageReceived,
                         [raw](const QString& text) {
                             raw->heard.append(QJsonDocument::fromJson(text.toUtf8()).object());
                         });
        QObject::connect(raw->socket.get(), &QWebSocket::disconnected,
                         [raw] { raw->closed = true; });
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/events").arg(port)));
        if (!origin.isEmpty()) request.setRawHeader("Origin", origin.toLatin1());
        raw->socket->open(request);
        if (!QTest::qWaitFor(
                [raw] {
                    // A refused handshake never reaches the connected state; watching closed as
                    // well ends the wait at once instead of after kWaitMs.
                    return raw->socket->state() == QAbstractSocket::ConnectedState || raw->closed;
                },
                kWaitMs))
            return listener;
        if (!shown.isEmpty())
            raw->socket->sendTextMessage(
                QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("token"), shown}})
                                      .toJson(QJsonDocument::Compact)));
        return listener;
    }

    // Members are built in this order and destroyed in reverse, so the home exists before the
    // store and the store outlives the stage.
    TempHome home;
    PreferencesStore store;
    quint16 port = 0;
    std::unique_ptr<PacedStage> stage;
    StageRemote* remote = nullptr;
    QString token;
    QString base;
    QNetworkAccessManager network;
};

// The token travels three ways here: in the query for the page, in the Authorization header for
// the API, and in the first message for the socket.
TEST_F(RemoteServerTest, APhoneWithTheLinkSeesAndDrivesTheStage) {
    const Reply page = call("GET", QStringLiteral("/?token=") + token);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("<html")) << "the page itself";
    EXPECT_TRUE(page.header("Content-Security-Policy").contains("default-src 'none'"));
    EXPECT_EQ(page.header("Referrer-Policy"), "no-referrer");

    const Reply state = call("GET", QStringLiteral("/api/state"), {bearer(token)});
    ASSERT_EQ(state.status, 200);
    const QJsonObject shown = QJsonDocument::fromJson(state.body).object();
    ASSERT_EQ(shown.value(QStringLiteral("songs")).toArray().size(), 3);
    EXPECT_EQ(
        shown.value(QStringLiteral("songs")).toArray()[1].toObject().value(QStringLiteral("name")),
        QStringLiteral("Brisa"));
    EXPECT_EQ(shown.value(QStringLiteral("running")), false);

    const std::unique_ptr<Listener> phone = listen(token);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !phone->heard.isEmpty(); }, kWaitMs))
        << "an admitted socket hears the state at once";
    EXPECT_EQ(phone->heard[0].value(QStringLiteral("type")), QStringLiteral("state"));
    EXPECT_EQ(remote->clients(), QStringList{QStringLiteral("127.0.0.1")});

    // Goes through call(), so the answer has already come when it returns and the stage can be
    // checked on the next line.
    const auto post = [&](const char* body) {
        return call("POST", QStringLiteral("/api/command"), {bearer(token)}, body).status;
    };
    // Selecting index 0 first gives "next" a known start: 0 + 1 = 1, which is checked on the stage
    // itself and not only by the status.
    EXPECT_EQ(post(R"({"command": "select", "index": 0})"), 200);
    EXPECT_EQ(post(R"({"command": "next"})"), 200);
    EXPECT_EQ(stage->state.setlist().activeIndex(), 1) << "the stage moved, as from the keys";
    EXPECT_EQ(post(R"({"command": "start"})"), 200);
    EXPECT_TRUE(stage->state.metronomeRunning());
    // Beats arrive as the card plays, mixed with state messages, so everything heard so far is
    // searched until one turns up.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::any_of(phone->heard.begin(), phone->heard.end(), [](const QJsonObject& e) {
                return e.value(QStringLiteral("type")) == QStringLiteral("beat");
            });
        },
        kWaitMs))
        << "the beats as heard";
    EXPECT_EQ(post(R"({"command": "tempo", "bpm": 97})"), 200);
    EXPECT_EQ(stage->state.config().bpm, 97);
    // The same commands over the socket.
    phone->socket->sendTextMessage(QStringLiteral(R"({"command": "previous"})"));
    // No reply is awaited for a command sent over the socket, so the stage is polled until
    // "previous" has taken the index from 1 back to 0.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return stage->state.setlist().activeIndex() == 0; }, kWaitMs));
    // Beats keep coming and may be last at any moment, so this polls until the newest message is a
    // state with active 0. The earlier wait made sure heard is not empty, which back() needs.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QJsonObject last = phone->heard.back();
            return last.value(QStringLiteral("type")) == QStringLiteral("state") &&
                   last.value(QStringLiteral("state")).toObject().value(QStringLiteral("active")) ==
                       0;
        },
        kWaitMs))
        << "what the phone shows follows the program";
}

// Every way in without the token where it belongs, and every malformed ask: refused, telling
// nothing, and the program playing on.
TEST_F(RemoteServerTest, RefusesEveryoneElseAndTellsThemNothing) {
    // The click runs from the beginning so that the checks at the end can tell whether refusals
    // and flood disturbed it. No song is selected, which leaves the active index at -1.
    stage->state.perform(stage_command::StartClick{});
    // A token from the program's own generator, so it is refused for its value and not for its
    // form.
    const RemoteToken other = RemoteToken::generate();
    struct Refusal {
        const char* what;
        Reply reply;
        int status;
    };
    const auto statePath = QStringLiteral("/api/state");
    const auto commandPath = QStringLiteral("/api/command");
    // A valid command on purpose: had a refused request been obeyed, the active index would have
    // moved from -1 and the check after the table would see it.
    const QByteArray next = R"({"command": "next"})";
    // The calls run in order while the list is being built, so every request has been answered
    // before the first row is checked.
    std::vector<Refusal> table = {
        {"no token", call("GET", statePath), 403},
        {"no token, the page", call("GET", QStringLiteral("/")), 403},
        {"a wrong token", call("GET", statePath, {bearer(QString::fromLatin1(other.hex()))}), 403},
        {"a wrong token, the page",
         call("GET", QStringLiteral("/?token=") + QString::fromLatin1(other.hex())), 403},
        {"the token in the API's query", call("GET", statePath + QStringLiteral("?token=") + token),
         403},
        {"the token in the page's header", call("GET", QStringLiteral("/"), {bearer(token)}), 403},
        {"the token in a cookie", call("GET", statePath, {{"Cookie", "token=" + token.toLatin1()}}),
         403},
        {"an unknown path without the token", call("GET", QStringLiteral("/api/songs")), 403},
        {"a foreign origin",
         call("POST", commandPath, {bearer(token), {"Origin", "http://evil.example"}}, next), 403},
        {"an oversized message",
         call("POST", commandPath, {bearer(token)},
              R"({"command": "next", "x": ")" + QByteArray(4096, 'x') + R"("})"),
         413},
        {"malformed JSON", call("POST", commandPath, {bearer(token)}, R"({"command": )"), 400},
        {"an unknown command",
         call("POST", commandPath, {bearer(token)}, R"({"command": "open", "path": "/"})"), 400},
        {"the state by POST", call("POST", statePath, {bearer(token)}, next), 404},
    };
    std::printf("%-36s %s\n", "what was tried", "answer");
    for (const Refusal& row : table) {
        std::printf("%-36s %d\n", row.what, row.reply.status);
        EXPECT_EQ(row.reply.status, row.status) << row.what;
        // Applied to each row, those with the right token included: an error answer must carry
        // neither song names nor the token.
        EXPECT_FALSE(row.reply.body.contains("Alvorada") || row.reply.body.contains("Brisa"))
            << row.what << ": no song name";
        EXPECT_FALSE(row.reply.body.contains(token.toLatin1())) << row.what;
    }
    EXPECT_EQ(stage->state.setlist().activeIndex(), -1) << "nothing refused did anything";

    // Sockets: a wrong token, none at all, a foreign page, an oversized message.
    const std::unique_ptr<Listener> wrong = listen(QString::fromLatin1(other.hex()));
    // Never shows a token, so the closing has to come from the remote's side.
    const std::unique_ptr<Listener> silent = listen({});
    // Carries the right token, so only the Origin header can be the reason for refusing it.
    const std::unique_ptr<Listener> foreign = listen(token, QStringLiteral("http://evil.example"));
    const std::unique_ptr<Listener> large = listen(token);
    // Admission is awaited first, so that the closing that follows is due to the 4096 characters
    // and not to the token.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !large->heard.isEmpty(); }, kWaitMs));
    large->socket->sendTextMessage(QString(4096, QLatin1Char('x')));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return wrong->closed && silent->closed && foreign->closed && large->closed; },
        kWaitMs))
        << "closed: wrong " << wrong->closed << ", silent " << silent->closed << ", foreign "
        << foreign->closed << ", oversized " << large->closed;
    // The oversized one is left out because it was admitted and did hear the state.
    EXPECT_TRUE(wrong->heard.isEmpty() && silent->heard.isEmpty() && foreign->heard.isEmpty());

    // A renewed token cuts off the paired phone at once, and its old token opens nothing.
    const std::unique_ptr<Listener> paired = listen(token);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !paired->heard.isEmpty(); }, kWaitMs));
    // The fixture's token is not updated by the renewal; the new one has to be read from the store
    // again.
    const QString old = token;
    remote->renewToken();
    EXPECT_TRUE(QTest::qWaitFor([&] { return paired->closed; }, kWaitMs));
    EXPECT_EQ(call("GET", statePath, {bearer(old)}).status, 403);
    EXPECT_EQ(call("GET", QStringLiteral("/?token=") + old).status, 403);
    const QString renewed =
        store.text(QString::fromLatin1(StageRemote::kTokenKey)).value_or(QString());
    EXPECT_NE(renewed, old);
    EXPECT_EQ(call("GET", statePath, {bearer(renewed)}).status, 200);

    // A thousand requests within a second from one address: the rate limit turns the flood
    // away, the screen's timers keep their time and the sound plays on.
    QElapsedTimer sinceTick;
    // Each tick of the 5 ms timer measures the time since the one before, so a blocked event loop
    // shows up as a long gap. The value is printed, not checked.
    qint64 longestGapMs = 0;
    QTimer ui;
    ui.setInterval(5);
    QObject::connect(&ui, &QTimer::timeout,
                     [&] { longestGapMs = std::max(longestGapMs, sinceTick.restart()); });
    // Has to run before the first timeout, since restart() needs a timer that was started.
    sinceTick.start();
    ui.start();
    // Twenty connections kept open, each asking again the moment it is answered, as a script
    // in a loop would.
    constexpr int kConnections = 20;
    // The total over all connections, not for each; on average a connection sends 50.
    constexpr int kRequests = 1000;
    QHash<int, int> answers;
    int finished = 0;
    int sent = 0;
    QElapsedTimer flood;
    flood.start();
    std::vector<std::unique_ptr<QTcpSocket>> connections;
    // The blank line ends the request, as a GET here has no body. HTTP/1.1 keeps the connection
    // open by default, so the same bytes can be sent again on it.
    const QByteArray ask = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                           renewed.toLatin1() + "\r\n\r\n";
    for (int i = 0; i < kConnections; ++i) {
        auto connection = std::make_unique<QTcpSocket>();
        QTcpSocket* raw = connection.get();
        // Counts before writing, so the connections together never send more than kRequests. The
        // socket pointer and the bytes are captured by value because the loop's variables are gone
        // when the handler runs.
        const auto askAgain = [&, raw, ask] {
            if (sent >= kRequests) return;
            ++sent;
            raw->write(ask);
        };
        QObject::connect(raw, &QTcpSocket::connected, askAgain);
        // Each reply's status line, then its body by its length.
        auto bodyLeft = std::make_shared<qint64>(-1);
        auto status = std::make_shared<int>(0);
        // Loops until the buffer is used up, since readyRead is not emitted again for bytes that
        // have already arrived. The progress lives in shared pointers, so a reply may be split
        // across several signals.
        QObject::connect(raw, &QTcpSocket::readyRead, [&, raw, bodyLeft, status, askAgain] {
            for (;;) {
                // bodyLeft holds the parser's place: -1 is a head with no length seen yet, -2 or
                // less a head whose length is known, and 0 or more the body bytes still to come.
                if (*bodyLeft < 0) {
                    // A line that has only partly arrived stays in the buffer for the next signal.
                    if (!raw->canReadLine()) return;
                    const QByteArray line = raw->readLine().trimmed();
                    // The code stands after the nine characters of "HTTP/1.1 ": "HTTP/1.1 429 ..."
                    // gives 429.
                    if (line.startsWith("HTTP/1.1 ")) *status = line.mid(9, 3).toInt();
                    // The length is stored as -2 - n so it stays negative until the head ends: 120
                    // becomes -122, and 0 becomes -2, distinct from the -1 of no length.
                    if (line.toLower().startsWith("content-length:"))
                        *bodyLeft = -2 - line.mid(15).trimmed().toLongLong();
                    // The blank line turns the stored value back: -(-122) - 2 = 120. The count of
                    // replies depends on each one carrying a Content-Length.
                    if (line.isEmpty() && *bodyLeft <= -2) *bodyLeft = -*bodyLeft - 2;
                    continue;
                }
                const qint64 taken = raw->read(*bodyLeft).size();
                *bodyLeft -= taken;
                // The rest of the body is still on its way; the remaining count is kept for the
                // next signal. An empty body passes straight through as 0.
                if (*bodyLeft > 0) return;
                *bodyLeft = -1;
                ++answers[*status];
                ++finished;
                askAgain();
            }
        });
        raw->connectToHost(QHostAddress::LocalHost, port);
        connections.push_back(std::move(connection));
    }
    // Not QTest::qWaitFor, which sleeps between its looks and would pace the flood itself.
    QEventLoop waiting;
    QTimer poll;
    // Looks every millisecond from within the running loop, so the sockets are served without a
    // pause between looks.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (finished == kRequests) waiting.quit();
    });
    poll.start(1);
    // Ends the wait if replies stop coming; the check on finished then fails instead of the test
    // hanging.
    QTimer::singleShot(30000, &waiting, &QEventLoop::quit);
    waiting.exec();
    ASSERT_EQ(finished, kRequests);
    const qint64 floodMs = flood.elapsed();
    ui.stop();
    std::printf(
        "1000 requests in %lld ms: %d served, %d refused (429); longest pause of the "
        "event loop %lld ms; %llu underruns\n",
        static_cast<long long>(floodMs), answers.value(200), answers.value(429),
        static_cast<long long>(longestGapMs),
        static_cast<unsigned long long>(stage->card->underrunCount()));
    // Every answer was one of the two: no request was dropped or met with another error.
    EXPECT_EQ(answers.value(200) + answers.value(429), 1000);
    // The allowance is 40 plus 20 for each second the flood took. For 500 ms that is 40 + 10 + 1 =
    // 51; the extra 1 makes up for the fraction lost in the integer division.
    EXPECT_LE(answers.value(200), 40 + static_cast<int>(floodMs * 20 / 1000) + 1);
    // Without this the test would also pass if the limit had never been reached.
    EXPECT_GT(answers.value(429), 0);
    EXPECT_EQ(stage->card->underrunCount(), 0U);
    EXPECT_TRUE(stage->state.metronomeRunning()) << "the click plays on";
}

TEST_F(RemoteServerTest, APortInUseIsANoticeAndOffMeansNothingListens) {
    QTcpServer squatter;
    // Keeps the port occupied until the test ends, so the second remote cannot bind it.
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    // The fixture's remote is already listening on its own port; only the second one, started
    // below, meets the occupied one.
    store.setInteger(QString::fromLatin1(StageRemote::kPortKey), squatter.serverPort());
    QStringList notices;
    StageRemote second(stage->state, store);
    second.start();
    EXPECT_FALSE(second.listening());
    // The notice has to name the port, so whoever reads it knows which number is taken.
    EXPECT_TRUE(second.problem().contains(QString::number(squatter.serverPort())))
        << second.problem().toStdString();

    // Switching off must both stop the listening at once and be written to the store, which the
    // last check reads.
    remote->setEnabled(false);
    EXPECT_FALSE(remote->listening());
    // Still asks the fixture's original port; a connection that is not accepted yields status 0.
    EXPECT_EQ(call("GET", QStringLiteral("/api/state"), {bearer(token)}).status, 0)
        << "nothing answers";
    EXPECT_EQ(store.boolean(QString::fromLatin1(StageRemote::kEnabledKey)), false);
}

// What a client sends by hand (curl, a script, a stage controller): every request answered as
// HTTP/1.1 has it, on connections kept alive until a refusal ends one.
TEST_F(RemoteServerTest, AnswersEveryRequestAsHttpHasIt) {
    // Raw header lines, each with its own CRLF, for joining into a request by hand. Within this
    // test the name hides the fixture's bearer().
    const std::string bearer = "Authorization: Bearer " + token.toStdString() + "\r\n";
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    // In chunks of 8 bytes, with an extension on the first.
    const auto chunked = [](const std::string& body) {
        std::string framed;
        // The 23 bytes of the "previous" command become chunks of 8, 8 and 7.
        for (std::size_t at = 0; at < body.size(); at += 8) {
            const std::string piece = body.substr(at, 8);
            char size[8];
            // Chunk sizes are written in hexadecimal, as HTTP/1.1 requires.
            std::snprintf(size, sizeof size, "%zx", piece.size());
            framed += size + std::string(at == 0 ? ";part=1" : "") + "\r\n" + piece + "\r\n";
        }
        // A chunk of size 0 and an empty line end the body.
        return framed + "0\r\n\r\n";
    };
    const auto command = [&](const std::string& body) {
        return "POST /api/command HTTP/1.1\r\n" + host + bearer +
               "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    // One request as raw bytes and what must follow: the first status, whether the server then
    // closes the connection, and an optional look at the whole answer. Rows without a check of
    // their own get one that accepts anything.
    struct Exchange {
        const char* what;
        std::string sent;
        int status;
        bool closes;
        std::function<bool(const std::string& answer)> holds = [](const std::string&) {
            return true;
        };
    };
    // Everything after the first blank line, or an empty string if the head never ended.
    const auto bodyOf = [](const std::string& answer) {
        const std::size_t end = answer.find("\r\n\r\n");
        return end == std::string::npos ? std::string() : answer.substr(end + 4);
    };
    // The order of rows matters, as they act on one stage: index 3 is refused, index 2 is
    // selected, and the chunked "previous" then leads to 1.
    const std::vector<Exchange> table = {
        {"HEAD of the state", "HEAD /api/state HTTP/1.1\r\n" + host + bearer + "\r\n", 200, false,
         [&](const std::string& a) {
             // A HEAD answer has no body, yet must not claim a length of 0.
             return bodyOf(a).empty() && a.find("Content-Length: 0") == std::string::npos;
         }},
        {"HEAD of the page without the token", "HEAD / HTTP/1.1\r\n" + host + "\r\n", 403, false,
         [&](const std::string& a) { return bodyOf(a).empty(); }},
        {"the scheme in lower case",
         "GET /api/state HTTP/1.1\r\n" + host + "authorization: bearer " + token.toStdString() +
             "\r\n\r\n",
         200, false},
        {"a song past the last", command(R"({"command": "select", "index": 3})"), 400, false,
         [&](const std::string& a) { return bodyOf(a).find("\"error\"") != std::string::npos; }},
        {"the last song", command(R"({"command": "select", "index": 2})"), 200, false},
        {"a command in chunks",
         "POST /api/command HTTP/1.1\r\n" + host + bearer + "Transfer-Encoding: chunked\r\n\r\n" +
             chunked(R"({"command": "previous"})"),
         200, false},
        {"two requests at once",
         "GET /api/state HTTP/1.1\r\n" + host + bearer + "\r\nGET /api/nothing HTTP/1.1\r\n" +
             host + bearer + "\r\n",
         200, false,
         [](const std::string& a) {
             // The search for 404 begins where the 200 was found, so the answers must come in the
             // order asked. If there is no 200, the search starts at npos and finds nothing.
             return a.find("HTTP/1.1 404", a.find("HTTP/1.1 200")) != std::string::npos;
         }},
        {"HTTP/1.0", "GET /api/state HTTP/1.0\r\n" + bearer + "\r\n", 200, true},
        {"a body past 512 bytes, answered before it is sent",
         "POST /api/command HTTP/1.1\r\n" + host + bearer + "Content-Length: 100000\r\n\r\n", 413,
         true},
        {"a head past 8 KB",
         "GET /api/state HTTP/1.1\r\n" + host + "X-Pad: " + std::string(9000, 'p') + "\r\n\r\n",
         431, true},
        {"a line that is no request", "HELLO\r\n\r\n", 400, true},
        {"a WebSocket without Connection: Upgrade",
         "GET /api/events HTTP/1.1\r\n" + host + "Upgrade: websocket\r\n\r\n", 400, false},
        {"a WebSocket of another version",
         "GET /api/events HTTP/1.1\r\n" + host +
             "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
             "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 8\r\n\r\n",
         426, true,
         [](const std::string& a) {
             return a.find("Sec-WebSocket-Version: 13") != std::string::npos;
         }},
        {"a WebSocket with a bad key",
         "GET /api/events HTTP/1.1\r\n" + host +
             "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: short\r\n"
             "Sec-WebSocket-Version: 13\r\n\r\n",
         400, true},
    };
    for (const Exchange& row : table) {
        // A new connection for each row, so one that was closed or left half-used cannot affect
        // the next.
        LoopbackClient client("127.0.0.1", port);
        ASSERT_TRUE(client.sendAll(row.sent)) << row.what;
        // Answered, then either closed or left open.
        QElapsedTimer waited;
        waited.start();
        std::size_t got = 0;
        QElapsedTimer quiet;
        quiet.start();
        // Reads until the connection ends, 3 s pass, or the answer has been quiet for 300 ms. That
        // pause leaves the server time to close, so closed() below can tell a closed connection
        // from one kept alive.
        while (waited.elapsed() < 3000 && client.receiveSome()) {
            // New bytes start the quiet time afresh, so a second answer on the same connection is
            // still collected.
            if (client.received().size() != got) {
                got = client.received().size();
                quiet.restart();
            }
            if (got > 0 && quiet.elapsed() > 300) break;
            // Runs the event loop, which gives the remote its turn to read and answer.
            QTest::qWait(5);
        }
        const std::string& answer = client.received();
        std::printf("%-52s %d%s\n", row.what, client.firstStatus(),
                    client.closed() ? ", closed" : "");
        EXPECT_EQ(client.firstStatus(), row.status) << row.what << ":\n" << answer;
        EXPECT_EQ(client.closed(), row.closes) << row.what;
        EXPECT_TRUE(row.holds(answer)) << row.what << ":\n" << answer;
        // For a 200 the position is compared with itself and so matches; with any other status the
        // song name must not be found.
        EXPECT_EQ(answer.find("Alvorada"),
                  row.status == 200 ? answer.find("Alvorada") : std::string::npos)
            << row.what;
    }
    EXPECT_EQ(stage->state.setlist().activeIndex(), 1)
        << "nothing past the end, the last song, then the one before it";
}

// At the program's own limits: a connection that says nothing, one that sends a header line
// now and then but never ends its request, and one that waits 3 s before it begins, are let go
// 5 s after they opened: the time a request may take.
TEST_F(RemoteServerTest, ASilentOrEndlessRequestIsLetGoAfterFiveSeconds) {
    // All three are opened together, so one clock serves for them all.
    LoopbackClient silent("127.0.0.1", port);
    LoopbackClient slow("127.0.0.1", port);
    LoopbackClient late("127.0.0.1", port);
    // The blank line is left out, so the request stays unfinished however many header lines
    // follow.
    const std::string begin = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    ASSERT_TRUE(slow.sendAll(begin));
    QElapsedTimer since;
    since.start();
    struct Watched {
        LoopbackClient& client;
        const char* what;
        // The time at which the connection was found closed, or -1 while it is still open.
        qint64 goneMs = -1;
    };
    std::vector<Watched> watched = {{silent, "silent"}, {slow, "endless"}, {late, "late"}};
    int line = 0;
    bool lateBegun = false;
    const auto allGone = [&] {
        return std::all_of(watched.begin(), watched.end(),
                           [](const Watched& w) { return w.goneMs >= 0; });
    };
    // Gives up after 8 s; a connection still open then keeps its -1 and fails the lower bound
    // below.
    while (since.elapsed() < 8000 && !allGone()) {
        QTest::qWait(20);
        // Fires about once a second: the first line goes out after 1000 ms, the second after 2000
        // ms. If activity extended the time allowed, these lines would keep the connection open.
        if (since.elapsed() > (line + 1) * 1000) {
            const std::string header = "X-Line-" + std::to_string(++line) + ": still here\r\n";
            // The result is ignored, since the server may already have closed the connection.
            slow.sendAll(header, 100);
            if (lateBegun) late.sendAll(header, 100);
        }
        // Were the 5 s counted from the first byte, this one would last until about 8000 ms, well
        // past the upper bound of 6500.
        if (!lateBegun && since.elapsed() > 3000) lateBegun = late.sendAll(begin);
        for (Watched& w : watched)
            if (w.goneMs < 0 && !w.client.receiveSome()) w.goneMs = since.elapsed();
    }
    for (const Watched& w : watched) {
        std::printf("%s connection let go after %lld ms (answer %d)\n", w.what,
                    static_cast<long long>(w.goneMs), w.client.firstStatus());
        // The clock starts a little after the connections open, so the measured time may fall just
        // short of 5000 ms. The upper bound leaves room for the 20 ms steps and a busy machine.
        EXPECT_GE(w.goneMs, 4900) << w.what;
        EXPECT_LE(w.goneMs, 6500) << w.what;
    }
    // The silent connection's status is only printed, as it never began a request to be answered.
    EXPECT_EQ(slow.firstStatus(), 408) << "a request begun is answered";
    EXPECT_EQ(late.firstStatus(), 408);
}

// The preferences hold the token: a file left readable by others is its owner's alone as soon
// as the program starts, before anything is written.
TEST(RemoteTokenFile, IsMadeTheOwnersAloneAtStartUp) {
    TempHome home;
    const QString path = home.path() + QStringLiteral("/preferences.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"remote_token": "0123456789abcdef0123456789abcdef"})");
    file.close();
    // Readable by group and others before the store sees it, so the check below has something to
    // find changed.
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // Constructing the store is the only step taken; no setter is called that could have replaced
    // the file.
    const PreferencesStore store(path);
    // Only the read and write bits of group and others are compared; the owner's own are not part
    // of the check.
    EXPECT_EQ(QFile(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                           QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // Narrowing the permissions must leave the content as it was.
    EXPECT_EQ(store.text(QStringLiteral("remote_token")),
              QStringLiteral("0123456789abcdef0123456789abcdef"));
}

}  // namespace
}  // namespace velmora::test
