#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "platform/debug_log.h"
#include "support/session/temp_home.h"

int main(int argc, char** argv) {
    // A private HOME and XDG_CONFIG_HOME, so nothing touches the user's notes folder or
    // preferences, even before a test sets up its own.
    QTemporaryDir sandbox;
    velmora::test::pointHomeAt(sandbox.path());
    // No Gui: a suite below the UI must pass on a machine without a screen.
    QCoreApplication app(argc, argv);
    velmora::DebugLog::install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
