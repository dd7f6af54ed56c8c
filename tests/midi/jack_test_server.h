#pragma once

#include <QString>
#include <memory>

#include "support/session/spawned_process.h"

namespace velmora::test {

// A JACK server of the test's own, with the dummy driver (no sound card needed), under a name
// no other test uses; every JACK client of the process goes to it. Ended with the object.
class JackTestServer {
  public:
    JackTestServer();
    ~JackTestServer();
    JackTestServer(const JackTestServer&) = delete;
    JackTestServer& operator=(const JackTestServer&) = delete;

    // False, with the reason, when jackd is not installed or did not come up.
    bool running(QString* why = nullptr) const;

  private:
    std::unique_ptr<SpawnedProcess> m_jackd;
    QString m_problem;
};

}  // namespace velmora::test
