#pragma once

#include <QHash>
#include <QString>
#include <chrono>

namespace velmora {

// The debug log's lines about clients the remote refused, at most one per address a minute
// (each saying how many refusals it stands for), so a flood from the stage network cannot fill
// the log. Never holds anything a client sent. UI thread.
class RefusalLog {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::minutes kQuietTime{1};
    // Past this many addresses the longest quiet ones are forgotten.
    static constexpr int kMaxAddresses = 256;

    // `why`: a few words, e.g. "too many connections".
    void refused(const QString& address, const char* why, Clock::time_point now = Clock::now());

  private:
    struct Entry {
        Clock::time_point logged;
        int unlogged = 0;
    };
    QHash<QString, Entry> m_entries;
};

}  // namespace velmora
