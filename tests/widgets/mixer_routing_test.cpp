/*
 * Drives the output-routing widgets with synthetic mouse clicks and compares what they report with
 * what is expected. The section test hands in a whole AppConfig and requires every report to be
 * that configuration with one channel replaced; what the selectors mark does not change until
 * setConfig is called. The selector tests read the segment geometry directly and then press inside
 * it, so each widget is resized before its rectangles are used.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "support/session/unusual_config.h"
#include "widgets/mixer/channel_routing_section.h"
#include "widgets/mixer/channel_selector.h"

namespace velmora {
namespace {

using test::unusualConfig;

// Aims at the centre of the rectangle the selector itself reports, so no test depends on fixed
// pixel positions. The selector needs its final size before this is called.
void clickSegment(ChannelSelector* selector, OutputChannel channel) {
    QTest::mouseClick(selector, Qt::LeftButton, {}, selector->segmentRect(channel).center());
}

TEST(MixerRouting, SegmentClickReportsOnlyThatChannel) {
    // The checks below rely on this configuration routing met to ch2 and pad to both: that makes
    // the second and third clicks land on segments that are already marked.
    const AppConfig given = unusualConfig();
    std::vector<AppConfig> reports;
    ChannelRoutingSection section(given);
    QObject::connect(&section, &ChannelRoutingSection::configProposed,
                     [&](const AppConfig& c) { reports.push_back(c); });
    section.resize(250, section.sizeHint().height());
    section.show();

    const struct {
        bool met;
        OutputChannel clicked;
    } clicks[] = {
        {true, OutputChannel::ch1},
        {true, OutputChannel::ch2},    // the marked one reports too
        {false, OutputChannel::both},  // likewise
        {false, OutputChannel::ch2},
    };
    for (const auto& c : clicks) {
        clickSegment(c.met ? section.metSelector() : section.padSelector(), c.clicked);
        // An ASSERT rather than an EXPECT, because back() on an empty vector is undefined
        // behaviour.
        ASSERT_FALSE(reports.empty());
        // The expected report is built from the given configuration for each click, since
        // setConfig has not been called in between.
        AppConfig expected = given;
        (c.met ? expected.metChannel : expected.padChannel) = c.clicked;
        EXPECT_EQ(reports.back(), expected);
    }
    // Four clicks must give exactly four reports, so no click is reported twice and none is
    // swallowed for hitting the marked segment.
    EXPECT_EQ(reports.size(), std::size(clicks));

    // Not rebuilt: the selectors still mark what they were given.
    EXPECT_EQ(section.metSelector()->value(), OutputChannel::ch2);
    EXPECT_EQ(section.padSelector()->value(), OutputChannel::both);

    // Rebuilt: later reports start from the new configuration.
    AppConfig rebuilt = given;
    // No click touches padVol, so finding 99 in the next report shows that it was built on the new
    // configuration.
    rebuilt.padVol = 99;
    section.setConfig(rebuilt);
    clickSegment(section.metSelector(), OutputChannel::both);
    AppConfig expected = rebuilt;
    expected.metChannel = OutputChannel::both;
    EXPECT_EQ(reports.back(), expected);
}

TEST(MixerRouting, SegmentsSplitTheWidthInChannelOrder) {
    ChannelSelector selector(QStringLiteral("MET"), OutputChannel::both);
    // 121 does not divide by three (3 * 40 + 1), so the segments cannot all be equally wide; the
    // width check below allows one pixel of difference.
    selector.resize(121, selector.sizeHint().height());
    const QRect both = selector.segmentRect(OutputChannel::both);
    const QRect ch1 = selector.segmentRect(OutputChannel::ch1);
    const QRect ch2 = selector.segmentRect(OutputChannel::ch2);
    EXPECT_LT(both.right(), ch1.left());
    EXPECT_LT(ch1.right(), ch2.left());
    // QRect::right() is the last column inside the rectangle, so a segment that reaches the edge
    // of a 121 pixel widget ends at 120.
    EXPECT_EQ(ch2.right(), selector.width() - 1);
    EXPECT_LE(std::abs(both.width() - ch2.width()), 1);

    // A press in one segment and a release in another is no click.
    int reports = 0;
    ChannelSelector counted(QStringLiteral("PAD"), OutputChannel::both);
    QObject::connect(&counted, &ChannelSelector::chosen, [&](OutputChannel) { ++reports; });
    counted.resize(121, counted.sizeHint().height());
    QTest::mousePress(&counted, Qt::LeftButton, {},
                      counted.segmentRect(OutputChannel::ch1).center());
    QTest::mouseRelease(&counted, Qt::LeftButton, {},
                        counted.segmentRect(OutputChannel::ch2).center());
    EXPECT_EQ(reports, 0);
}

// A four-output interface offers a row per pair; a click on "3+4" reports that pair, and a
// stored channel the device lacks is shown where it is heard, on the first pair.
TEST(MixerRouting, ALargerInterfaceOffersARowPerPair) {
    std::vector<OutputChannel> reported;
    ChannelSelector selector(QStringLiteral("MET"), singleOutput(4));
    QObject::connect(&selector, &ChannelSelector::chosen,
                     [&](OutputChannel channel) { reported.push_back(channel); });
    const int stereoHeight = selector.sizeHint().height();
    // The height hint is taken before and after this call: the second row has to make the selector
    // ask for more height, and the resize below uses the new hint.
    selector.setOutputCount(4);
    EXPECT_GT(selector.sizeHint().height(), stereoHeight);
    selector.resize(150, selector.sizeHint().height());
    // Each pair comes first, followed by its two single outputs, so four outputs give six choices.
    ASSERT_EQ(selector.choices(), (std::vector<OutputChannel>{
                                      OutputChannel::both, OutputChannel::ch1, OutputChannel::ch2,
                                      outputPair(3), singleOutput(3), singleOutput(4)}));
    const QRect firstPair = selector.segmentRect(OutputChannel::both);
    const QRect secondPair = selector.segmentRect(outputPair(3));
    EXPECT_EQ(firstPair.left(), secondPair.left());
    EXPECT_GT(secondPair.top(), firstPair.bottom());
    EXPECT_LE(secondPair.bottom(), selector.height());
    clickSegment(&selector, outputPair(3));
    clickSegment(&selector, singleOutput(4));
    EXPECT_EQ(reported, (std::vector<OutputChannel>{outputPair(3), singleOutput(4)}));

    // Going back to two outputs removes the segments of the second pair and its row, but not the
    // value: output 4 has an empty rectangle while value() still returns it.
    selector.setOutputCount(2);
    EXPECT_EQ(selector.sizeHint().height(), stereoHeight);
    EXPECT_TRUE(selector.segmentRect(singleOutput(4)).isEmpty());
    EXPECT_EQ(selector.value(), singleOutput(4)) << "the stored channel is kept";
}

}  // namespace
}  // namespace velmora
