#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <thread>
#include <utility>

#include "services/midi/midi_input.h"

namespace velmora {
namespace {

// A flood from a controller is handed on in order, a batch per turn of the event loop, so the
// screen goes on drawing and taking clicks while it drains.
TEST(MidiInputTest, AFloodArrivesInOrderWithoutHoldingTheEventLoop) {
    MidiInput input;
    EXPECT_TRUE(input.choice().isEmpty());
    EXPECT_TRUE(input.openPorts().isEmpty());
    std::vector<MidiMessage> heard;
    QObject::connect(&input, &MidiInput::received,
                     [&heard](const MidiMessage& message) { heard.push_back(message); });

    constexpr int kFlood = 8000;  // all waiting unread before the loop turns
    std::vector<MidiMessage> sent;
    for (int i = 0; i < kFlood; ++i)
        sent.push_back({MidiMessage::Kind::controlChange, 1 + i % 16, i % 128, (i / 128) % 128});
    std::thread port([&] {
        for (std::size_t first = 0; first < sent.size(); first += 100)
            input.deliver(std::vector<MidiMessage>(sent.begin() + static_cast<long>(first),
                                                   sent.begin() + static_cast<long>(first + 100)));
    });
    port.join();

    // The screen asks for a turn as soon as the first message reaches it, as a redraw would;
    // by then the loop has had no time to hand on more than the one batch.
    std::size_t heardWhenTheScreenGotATurn = 0;
    bool turnAsked = false;
    QObject::connect(&input, &MidiInput::received, [&] {
        if (std::exchange(turnAsked, true)) return;
        QTimer::singleShot(0, [&] { heardWhenTheScreenGotATurn = heard.size(); });
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() == sent.size(); }, 10000));
    EXPECT_EQ(heard, sent);
    EXPECT_GT(heardWhenTheScreenGotATurn, 0U);
    EXPECT_LE(heardWhenTheScreenGotATurn, static_cast<std::size_t>(MidiInput::kBatch));
    EXPECT_EQ(input.lost(), 0U);

    // A port whose queue overflows while the UI thread is stuck loses the excess, and says so.
    heard.clear();
    std::thread stuck([&] {
        for (int round = 0; round < 2; ++round)
            input.deliver(std::vector<MidiMessage>(sent.begin(), sent.end()));
    });
    stuck.join();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return heard.size() + input.lost() == 2 * sent.size(); }, 10000));
    EXPECT_GT(input.lost(), 0U);
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), heard.begin())) << "the first ones, in order";
}

}  // namespace
}  // namespace velmora
