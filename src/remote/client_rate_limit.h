#pragma once

#include <QHash>
#include <QString>
#include <chrono>

namespace velmora {

// How much each client of the remote may ask: a bucket per address that refills at a steady
// rate and holds a short burst, so a phone tapping fast is always served while a flood from
// one address is turned away after its burst, at almost no cost per refused request. UI thread.
class ClientRateLimit {
  public:
    using Clock = std::chrono::steady_clock;
    // Twenty requests a second, forty at once: far beyond any hand on a touch screen.
    static constexpr double kPerSecond = 20.0;
    static constexpr double kBurst = 40.0;
    // Past this many addresses the longest idle ones are forgotten.
    static constexpr int kMaxClients = 256;

    explicit ClientRateLimit(double perSecond = kPerSecond, double burst = kBurst);

    // Takes one request from `client`'s bucket; false when it is empty.
    bool allow(const QString& client, Clock::time_point now = Clock::now());

  private:
    struct Bucket {
        double tokens = 0;
        Clock::time_point updated;
    };
    void forgetIdle(Clock::time_point now);

    double m_perSecond;
    double m_burst;
    QHash<QString, Bucket> m_buckets;
};

}  // namespace velmora
