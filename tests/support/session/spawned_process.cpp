/*
 * Starts a child program, talks to it by lines over two pipes, and makes sure it is ended and
 * reaped. m_pid is positive only while there is a child left to reap; running, stop and the
 * destructor all rely on that. Bytes read past the end of a line wait in m_buffered for the next
 * readLine.
 */
#include "support/session/spawned_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace velmora::test {

SpawnedProcess::SpawnedProcess(const std::string& program,
                               const std::vector<std::string>& arguments, bool talk) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // These pointers lead into words, which must stay alive and unchanged until posix_spawn
    // returns.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int toChild[2] = {-1, -1};
    int fromChild[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (talk) {
        // O_CLOEXEC closes the original pipe ends in the child, while the copies made by adddup2
        // stay open. Otherwise the child would hold the write end of its own input and never see
        // it end.
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return;
        }
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends are closed here, or this process would keep the output pipe open itself and
    // readLine would never see its end.
    if (talk) {
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_input = toChild[1];
        m_output = fromChild[0];
    }
    if (failed == 0) m_pid = pid;
}

SpawnedProcess::~SpawnedProcess() {
    stop(3000);
    if (m_input >= 0) ::close(m_input);
    if (m_output >= 0) ::close(m_output);
}

bool SpawnedProcess::running() {
    if (m_pid <= 0) return false;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        // Once reaped, the number may be given to another process, so it is forgotten before stop
        // could signal it.
        m_pid = -1;
        return false;
    }
    return true;
}

void SpawnedProcess::writeLine(const QByteArray& line) {
    if (m_input < 0) return;
    const QByteArray whole = line + '\n';
    qsizetype at = 0;
    // A pipe may take only part of the bytes, so the rest is offered again.
    while (at < whole.size()) {
        const ssize_t written =
            ::write(m_input, whole.constData() + at, static_cast<std::size_t>(whole.size() - at));
        if (written <= 0) return;
        at += written;
    }
}

QByteArray SpawnedProcess::readLine(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Buffered lines go first: if one read brings "a\nb\n", this call returns "a" and the next
    // returns "b" without polling. A half line stays buffered after a timeout.
    for (;;) {
        const qsizetype end = m_buffered.indexOf('\n');
        if (end >= 0) {
            const QByteArray line = m_buffered.left(end).trimmed();
            m_buffered.remove(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (m_output < 0 || left.count() <= 0) return {};
        pollfd ready{m_output, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return {};
        char chunk[512];
        const ssize_t got = ::read(m_output, chunk, sizeof chunk);
        if (got <= 0) return {};
        m_buffered.append(chunk, got);
    }
}

void SpawnedProcess::stop(int timeoutMs) {
    if (!running()) return;
    ::kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // waitpid has no time limit of its own, so the child is checked about every 10 ms.
    while (std::chrono::steady_clock::now() < deadline) {
        if (!running()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

}  // namespace velmora::test
