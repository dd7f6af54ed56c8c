#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <csignal>

#include "platform/quit_on_signal.h"
#include "support/session/log_capture.h"

namespace velmora::test {
namespace {

// Each signal a desktop sends to end a program ends the event loop instead of the process, so
// what follows exec() (the teardown) runs.
TEST(QuitOnSignalTest, EachEndingSignalQuitsTheEventLoop) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        LogCapture log;
        QuitOnSignal quit;
        ASSERT_TRUE(quit.installed());
        int received = 0;
        QObject::connect(&quit, &QuitOnSignal::received, [&](int which) { received = which; });
        QTimer::singleShot(10, [signal] { std::raise(signal); });
        // Were the signal not taken, the process would end here; were it taken and not acted
        // on, the loop would end by this timer instead.
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        giveUp.start(5000);
        EXPECT_EQ(QCoreApplication::exec(), 0) << signal;
        EXPECT_EQ(received, signal);
        EXPECT_TRUE(log.contains(QStringLiteral("[Host] Signal %1: quitting").arg(signal)));
    }
}

}  // namespace
}  // namespace velmora::test
