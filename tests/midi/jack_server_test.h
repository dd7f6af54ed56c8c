#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <memory>

#include "jack_test_server.h"

namespace velmora::test {

// A suite whose tests run against one private JACK server, started for the suite and ended
// after it; a test is skipped, with the reason, when the server is not up.
class JackServerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { s_server = std::make_unique<JackTestServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    // A suite that sets up more calls this first and stops when IsSkipped().
    void SetUp() override {
        QString why;
        if (!s_server || !s_server->running(&why)) GTEST_SKIP() << why.toStdString();
    }

  private:
    static inline std::unique_ptr<JackTestServer> s_server;
};

}  // namespace velmora::test
