#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "platform/debug_log.h"
#include "support/session/temp_home.h"

int main(int argc, char** argv) {
    // Every test program runs in a private HOME and XDG_CONFIG_HOME so nothing touches the
    // user's notes folder or preferences, even before a test sets up its own.
    QTemporaryDir sandbox;
    velmora::test::pointHomeAt(sandbox.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    velmora::DebugLog::install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
