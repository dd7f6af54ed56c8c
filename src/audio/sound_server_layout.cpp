/*
 * Asks the sound server which output is its default and how many channels that output has, over a
 * connection made for this one question. The libpulse main loop is driven by hand on the calling
 * thread, so the callbacks run inside Connection::run and fill the Query without a lock. A failure
 * or a timeout before the query is done gives nullopt.
 */
#include "sound_server_layout.h"

#include <pulse/pulseaudio.h>

#include <string>

namespace velmora {
namespace {

// `done` with `channels` still empty means the question is over but no output was described.
struct Query {
    std::optional<int> channels;
    bool done = false;
};

void onSink(pa_context*, const pa_sink_info* info, int last, void* userdata) {
    auto* query = static_cast<Query*>(userdata);
    // libpulse ends the list with an extra call whose `last` is not zero and which carries no
    // sink, so the count has been stored before `done` stops the loop.
    if (last != 0) {
        query->done = true;
        return;
    }
    if (info) query->channels = info->sample_spec.channels;
}

void onServer(pa_context* context, const pa_server_info* info, void* userdata) {
    auto* query = static_cast<Query*>(userdata);
    if (!info || !info->default_sink_name) {
        query->done = true;
        return;
    }
    pa_operation* operation =
        pa_context_get_sink_info_by_name(context, info->default_sink_name, &onSink, query);
    // Dropping the reference does not cancel the request. Without an operation onSink would never
    // run, so the query is ended here instead of waiting out the deadline.
    if (operation)
        pa_operation_unref(operation);
    else
        query->done = true;
}

// Owns the connection and lets it go in the order libpulse needs.
class Connection {
  public:
    Connection() : m_loop(pa_mainloop_new()) {
        if (m_loop) m_context = pa_context_new(pa_mainloop_get_api(m_loop), "Velmora");
    }
    ~Connection() {
        // The context works through the loop's API, so it must be let go before the loop is freed.
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        if (m_loop) pa_mainloop_free(m_loop);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool connect() {
        return m_context &&
               pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
    }

    // Runs the loop until the query is answered, the connection fails or time is up.
    void run(Query& query, std::chrono::steady_clock::time_point deadline) {
        bool asked = false;
        while (!query.done) {
            const pa_context_state_t state = pa_context_get_state(m_context);
            if (!PA_CONTEXT_IS_GOOD(state)) return;
            // The state stays ready on later passes; `asked` keeps each of them from sending the
            // request again.
            if (state == PA_CONTEXT_READY && !asked) {
                pa_operation* operation = pa_context_get_server_info(m_context, &onServer, &query);
                if (!operation) return;
                pa_operation_unref(operation);
                asked = true;
            }
            // Worked out anew on each pass, so a stream of events cannot stretch the wait past the
            // deadline.
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return;
            if (pa_mainloop_prepare(m_loop, static_cast<int>(left.count())) < 0 ||
                pa_mainloop_poll(m_loop) < 0 || pa_mainloop_dispatch(m_loop) < 0)
                return;
        }
    }

  private:
    pa_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
};

}  // namespace

std::optional<int> SoundServerLayout::defaultOutputChannels(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Connection connection;
    if (!connection.connect()) return std::nullopt;
    Query query;
    connection.run(query, deadline);
    if (!query.done) return std::nullopt;
    return query.channels;
}

}  // namespace velmora
