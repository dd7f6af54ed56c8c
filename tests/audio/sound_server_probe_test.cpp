// The sound server is asked on a thread of its own: a server that accepts the connection and
// then says nothing holds the question, never the caller.
#include "audio/sound_server_probe.h"

#include <gtest/gtest.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

namespace velmora::test {
namespace {

TEST(SoundServerProbeTest, AStalledServerHoldsTheQuestionNotTheCaller) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("native"));
    QLocalServer stalled;
    ASSERT_TRUE(stalled.listen(path));
    const QByteArray previous = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", ("unix:" + path).toUtf8());
    {
        SoundServerProbe probe(std::chrono::seconds(3));
        EXPECT_EQ(probe.channels(std::chrono::milliseconds(50)), std::nullopt);
        EXPECT_TRUE(probe.asking()) << "the caller went on while the server kept silent";
        // A second look while the question runs starts no other one and waits no longer.
        EXPECT_EQ(probe.channels(std::chrono::milliseconds(0)), std::nullopt);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !probe.asking(); }, 10000));
        EXPECT_EQ(probe.channels(std::chrono::milliseconds(0)), std::nullopt)
            << "a server that never answered has no channel count";
    }
    if (previous.isEmpty())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", previous);
}

}  // namespace
}  // namespace velmora::test
