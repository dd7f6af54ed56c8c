/*
 * Builds setlist bars from songs with and without a section map and checks the texts on the cards
 * and on the now-playing display. The bar makes both kinds of widget from its inputs, so the tests
 * find them among its children. A layout check then tells which texts are whole and which are cut
 * short. New inputs given to a bar already shown must update the display it has while the section
 * moves on.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <string>
#include <vector>

#include "models/klick_tempo_map.h"
#include "setlist_test_songs.h"
#include "support/ui/layout_check.h"
#include "widget_test_env.h"
#include "widgets/setlist/now_playing_display.h"
#include "widgets/setlist/setlist_bar.h"
#include "widgets/setlist/song_card.h"
#include "widgets/setlist/song_summary.h"

namespace velmora {
namespace {

// 29.5 s: shown as "0:30".
std::vector<SongSection> songMap() {
    // In seconds: 4 for the intro, 8 for the verse, 3.70 for the rise to 140, 5.14 for the 3/4,
    // 4.2 for the 7/8 and 4.48 for the slowing end, 29.52 in all.
    return KlickTempoMap::read(
               "intro: 2 120\nverso1: 4 120\n2 120-140\nrefrao1: 4 3/4 140\n"
               "ponte1: 2 7/8 100\nfinal: 2 140-80\n")
        .sections;
}

SetlistSong mappedSong(std::string id, std::string name) {
    SetlistSong song = test::makeSong(std::move(id), std::move(name), 120);
    song.config.sections = songMap();
    return song;
}

SetlistBarInputs inputsFor(std::vector<SetlistSong> songs, std::string active) {
    SetlistBarInputs inputs;
    inputs.songs = std::move(songs);
    inputs.activeSongId = std::move(active);
    inputs.notes = test::testNotes();
    return inputs;
}

class MapDisplaysTest : public test::WidgetTest {};

TEST_F(MapDisplaysTest, ACardShowsItsMapsLengthWholeAndAPlainCardNothing) {
    // Wide enough to push its card to the greatest width, which is asserted below; otherwise
    // nothing would have to be cut.
    const std::string longName(60, 'W');
    SetlistBar bar(inputsFor(
        {test::makeSong("p", "Plano", 120), mappedSong("m", "Mapa"), mappedSong("l", longName)},
        "m"));
    bar.resize(1280, bar.height());
    showAndWait(bar);
    const QList<SongCard*> cards = bar.findChildren<SongCard*>();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0]->length(), QString());
    EXPECT_EQ(cards[1]->length(), QStringLiteral("0:30"));
    EXPECT_EQ(cards[2]->length(), QStringLiteral("0:30"));
    cards[1]->grab().save(QStringLiteral("/tmp/song-card-with-map.png"));

    // The plain card is as it always was; the mapped one draws one text more, and only a long
    // name is cut: the summary and the length stay whole.
    SongCard plain(QStringLiteral("Plano"), cards[0]->summary(), QString(), false);
    EXPECT_EQ(cards[0]->size(), plain.size());
    std::vector<int> texts;
    for (SongCard* card : cards) {
        SCOPED_TRACE(card->name().toStdString());
        const test::LayoutReport report = test::checkLayout(*card);
        EXPECT_TRUE(report.whole()) << report.describe().toStdString();
        texts.push_back(report.textsChecked);
        if (card != cards[2]) {
            EXPECT_TRUE(report.elided.isEmpty()) << report.describe().toStdString();
        }
    }
    // The one text more is the length.
    EXPECT_EQ(texts[1], texts[0] + 1);
    ASSERT_EQ(cards[2]->width(), SongCard::kMaxWidth);
    EXPECT_EQ(test::checkLayout(*cards[2]).elided.size(), 1) << "the name alone";
}

TEST_F(MapDisplaysTest, NowPlayingShowsTheSectionAndBarWhileTheActiveSongIsShown) {
    // With a position, the section's text is the bar and the bar count, "3/8", after the name if
    // there is one; without a position the text is left out altogether. The last text is the
    // song's place in the setlist, "1/2" for the first of two.
    struct Case {
        std::optional<SectionPosition> position;
        QStringList texts;
    };
    const std::vector<Case> cases = {
        {SectionPosition{QStringLiteral("Refrão 2"), 3, 8},
         {"MAPA", "REFRÃO 2 · 3/8", "120 BPM", "--", "4/4", "1/2"}},
        {SectionPosition{QString(), 1, 4}, {"MAPA", "1/4", "120 BPM", "--", "4/4", "1/2"}},
        {std::nullopt, {"MAPA", "120 BPM", "--", "4/4", "1/2"}},
    };
    SetlistBarInputs inputs =
        inputsFor({mappedSong("m", "Mapa"), test::makeSong("p", "Plano", 90)}, "m");
    SetlistBar bar(inputs);
    bar.resize(1280, bar.height());
    showAndWait(bar);
    // A QPointer turns null when its widget is deleted, so a replaced display is noticed even if
    // the new one lands at the old address.
    const QPointer<NowPlayingDisplay> display =
        bar.findChild<NowPlayingDisplay*>(QStringLiteral("nowPlaying"));
    ASSERT_TRUE(display);
    for (const Case& c : cases) {
        inputs.sectionPosition = c.position;
        bar.setInputs(inputs);
        EXPECT_EQ(display, bar.findChild<NowPlayingDisplay*>(QStringLiteral("nowPlaying")))
            << "a new bar repaints the display it has";
        EXPECT_EQ(display->texts(), c.texts);
    }

    // A song armed to come in is shown without the playing song's section.
    inputs.sectionPosition = SectionPosition{QStringLiteral("Ponte 1"), 2, 2};
    // Counted from zero, so this is "Plano", shown as "2/2". The inputs still carry the playing
    // song's position, which the display has to leave out.
    inputs.armedIndex = 1;
    bar.setInputs(inputs);
    auto* armed = bar.findChild<NowPlayingDisplay*>(QStringLiteral("nowPlaying"));
    ASSERT_NE(armed, nullptr);
    EXPECT_EQ(armed->texts(), QStringList({"PLANO", "90 BPM", "--", "4/4", "2/2"}));
}

TEST_F(MapDisplaysTest, ALongSectionNameGivesWayAndTheBarStaysWhole) {
    SetlistBarInputs inputs = inputsFor({mappedSong("m", "Mapa")}, "m");
    // Two digits on both sides make the bar's own text long as well, in a bar of 800 pixels where
    // the other tests use 1280.
    inputs.sectionPosition = SectionPosition{QString(40, QLatin1Char('W')), 12, 16};
    SetlistBar bar(inputs);
    bar.resize(800, bar.height());
    showAndWait(bar);
    auto* display = bar.findChild<NowPlayingDisplay*>(QStringLiteral("nowPlaying"));
    ASSERT_NE(display, nullptr);
    display->grab().save(QStringLiteral("/tmp/now-playing-long-section.png"));
    const test::LayoutReport report = test::checkLayout(*display);
    EXPECT_TRUE(report.whole()) << report.describe().toStdString();
    EXPECT_EQ(report.elided.size(), 1) << "the section's name, cut";
}

}  // namespace
}  // namespace velmora
