#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <string>
#include <vector>

namespace velmora::test {

// A program a test runs beside itself (a JACK server, a Link peer), started with posix_spawn
// rather than QProcess: Qt starts children with a vfork-like clone that ThreadSanitizer cannot
// follow, and the suites that start these run under it too. With `talk`, its standard input
// and output are pipes the test writes and reads by lines; otherwise its output goes nowhere
// and its errors to the test's. Ended (SIGTERM, then SIGKILL) with the object.
class SpawnedProcess {
  public:
    SpawnedProcess(const std::string& program, const std::vector<std::string>& arguments,
                   bool talk);
    ~SpawnedProcess();
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;

    bool started() const { return m_pid > 0; }
    // Whether it is still running (reaps it when it has ended).
    bool running();
    void writeLine(const QByteArray& line);
    // The next line, without its end; empty after `timeoutMs` or at the end of its output.
    QByteArray readLine(int timeoutMs);
    // Asks it to end and waits up to `timeoutMs`, then ends it by force.
    void stop(int timeoutMs);

  private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    QByteArray m_buffered;
};

}  // namespace velmora::test
