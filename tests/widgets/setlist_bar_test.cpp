/*
 * Tests the setlist bar from the outside: inputs go in through setInputs, widgets are found by
 * object name and clicked, and the signals are recorded in order. The bar does not change the
 * setlist itself; it reports positions and waits for new inputs. The first tests cover the header,
 * the cards and edit mode, then two fixtures place the bar in a screen widget. One checks how the
 * strip scrolls to the active card, the other how the rename dialog opens, validates and closes.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include "setlist_test_songs.h"
#include "widgets/dialogs/rename_dialog.h"
#include "widgets/kit/mini_arrow_button.h"
#include "widgets/kit/ridi_nav_button.h"
#include "widgets/kit/ridi_small_button.h"
#include "widgets/kit/status_lamp.h"
#include "widgets/setlist/now_playing_display.h"
#include "widgets/setlist/setlist_bar.h"
#include "widgets/setlist/song_card.h"

namespace velmora {
namespace {

using test::click;
using test::makeSong;

// Records every report of the bar, in order.
struct Reports {
    // Holds one word per signal, while `songs`, `positions` and `names` grow only for the signals
    // that carry such data, so their indexes do not line up with the ones here.
    std::vector<std::string> calls;
    std::vector<SetlistSong> songs;
    // A move adds two entries, from and then to; a store or a removal adds one.
    std::vector<int> positions;
    std::vector<std::string> names;
};

SetlistBarInputs inputsFor(std::vector<SetlistSong> songs, std::optional<std::string> activeId,
                           bool editMode = false) {
    SetlistBarInputs in;
    // Both arguments are taken by value and moved on, so a caller's list stays usable for building
    // the next inputs.
    in.songs = std::move(songs);
    in.activeSongId = std::move(activeId);
    in.editMode = editMode;
    in.notes = test::testNotes();
    return in;
}

// Records every report of `bar`, with the song the position named when it was reported.
void listen(SetlistBar& bar, Reports& reports) {
    // Looks the song up in the inputs the bar holds at that moment, and at() throws for a position
    // outside them. Slots run in the order of connection, so this must be connected before any
    // receiver that replaces the inputs during the signal.
    const auto songAt = [&bar](int position) {
        return bar.inputs().songs.at(static_cast<std::size_t>(position));
    };
    // The callbacks keep `reports` by reference and no context object ends the connection, so the
    // record has to outlive the bar's signals.
    QObject::connect(&bar, &SetlistBar::editToggled,
                     [&reports] { reports.calls.push_back("toggleEdit"); });
    QObject::connect(&bar, &SetlistBar::addRequested,
                     [&reports] { reports.calls.push_back("add"); });
    QObject::connect(&bar, &SetlistBar::previousRequested,
                     [&reports] { reports.calls.push_back("prev"); });
    QObject::connect(&bar, &SetlistBar::nextRequested,
                     [&reports] { reports.calls.push_back("next"); });
    QObject::connect(&bar, &SetlistBar::songChosen, [&reports, songAt](int position) {
        reports.calls.push_back("select");
        reports.songs.push_back(songAt(position));
    });
    QObject::connect(&bar, &SetlistBar::storeRequested, [&reports, songAt](int position) {
        reports.calls.push_back("update");
        reports.songs.push_back(songAt(position));
        reports.positions.push_back(position);
    });
    QObject::connect(&bar, &SetlistBar::removeRequested, [&reports, songAt](int position) {
        reports.calls.push_back("delete");
        reports.songs.push_back(songAt(position));
        reports.positions.push_back(position);
    });
    // The position names the song under its old name; the new one is recorded separately.
    QObject::connect(&bar, &SetlistBar::renameRequested,
                     [&reports, songAt](int position, const QString& name) {
                         reports.calls.push_back("rename");
                         reports.songs.push_back(songAt(position));
                         reports.names.push_back(name.toStdString());
                     });
    QObject::connect(&bar, &SetlistBar::moveRequested, [&reports](int from, int to) {
        reports.calls.push_back("reorder");
        reports.positions.push_back(from);
        reports.positions.push_back(to);
    });
}

std::vector<SetlistSong> threeSongs() {
    // The songs differ where the cards do: the first is in 6/8 with a note and a numbered pad, the
    // second has neither note nor pad, and the third has a pad name without a number.
    return {makeSong("a", "Abertura", 72, true, "Db", "Pad #2 Shimmer"),
            makeSong("b", "Louvor", 68, false), makeSong("c", "Final", 84, false, "Gb", "My Pads")};
}

template <typename T>
T* child(const QWidget& parent, const char* name) {
    // findChild searches all descendants, hidden ones too, and returns null when nothing matches.
    // A null result therefore shows that a part does not exist, not merely that it is invisible.
    return parent.findChild<T*>(QString::fromLatin1(name));
}

QList<QWidget*> entries(const SetlistBar& bar) {
    // The tests index this list by setlist position, and ask for it again after new inputs instead
    // of keeping old entry pointers.
    return bar.findChildren<QWidget*>(QStringLiteral("songEntry"));
}

template <typename T>
T* inEntry(QWidget* entry, const char* name) {
    // Starts the search at one entry, because the cards reuse the same object names.
    return entry->findChild<T*>(QString::fromLatin1(name));
}

TEST(SetlistBar, HeaderFollowsTheActiveSong) {
    // The lamp depends on the setlist having songs, while the display and the arrows need an
    // active id that is found in it. An unknown id therefore gives the same header as no id.
    const struct {
        const char* what;
        std::size_t songCount;
        std::optional<std::string> activeId;
        bool lampLit;
        bool nowPlaying;
        bool prevEnabled;
        bool nextEnabled;
    } cases[] = {
        {"empty", 0, std::nullopt, false, false, false, false},
        {"none active", 3, std::nullopt, true, false, false, false},
        {"unknown id", 3, "zz", true, false, false, false},
        {"first of three", 3, "a", true, true, false, true},
        {"middle", 3, "b", true, true, true, true},
        {"last", 3, "c", true, true, true, false},
        {"only song", 1, "a", true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reports reports;
        auto songs = threeSongs();
        // Keeps the first `songCount` songs, so in the last case "a" is both first and last and
        // neither arrow has a neighbour to go to.
        songs.resize(c.songCount);
        SetlistBar bar(inputsFor(songs, c.activeId));
        listen(bar, reports);
        bar.show();
        EXPECT_EQ(child<StatusLamp>(bar, "statusLamp")->isLit(), c.lampLit);
        EXPECT_EQ(child<NowPlayingDisplay>(bar, "nowPlaying") != nullptr, c.nowPlaying);
        auto* prev = child<RidiNavButton>(bar, "prevButton");
        auto* next = child<RidiNavButton>(bar, "nextButton");
        EXPECT_EQ(prev->isEnabled(), c.prevEnabled);
        EXPECT_EQ(prev->hasTapHandler(), c.prevEnabled);
        EXPECT_EQ(next->isEnabled(), c.nextEnabled);
        EXPECT_EQ(next->hasTapHandler(), c.nextEnabled);
        // Both arrows are clicked in every case; a disabled one must leave no trace in the calls.
        click(prev);
        click(next);
        std::vector<std::string> expected;
        if (c.prevEnabled) expected.push_back("prev");
        if (c.nextEnabled) expected.push_back("next");
        // Add and the edit switch work whatever the setlist holds.
        click(child<QWidget>(bar, "addButton"));
        click(child<QWidget>(bar, "editButton"));
        expected.push_back("add");
        expected.push_back("toggleEdit");
        EXPECT_EQ(reports.calls, expected);
    }
}

TEST(SetlistBar, NowPlayingShowsTheFirstSongWithTheActiveId) {
    Reports reports;
    auto songs = threeSongs();
    // Puts a second song with the id "c" in front, so the id now occurs at positions 0 and 3 of
    // four. The display must take the first of them, hence "1/4".
    songs.insert(songs.begin(), makeSong("c", "Ofertório", 120, true, "E"));
    SetlistBar bar(inputsFor(songs, std::string("c")));
    listen(bar, reports);
    auto* display = child<NowPlayingDisplay>(bar, "nowPlaying");
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->texts(), QStringList({"OFERTÓRIO", "120 BPM", "E", "6/8", "1/4"}));

    // Both cards of the shared id are highlighted; no other card is.
    std::vector<bool> highlighted;
    for (QWidget* entry : entries(bar)) {
        highlighted.push_back(inEntry<SongCard>(entry, "songCard")->isActive());
    }
    EXPECT_EQ(highlighted, (std::vector<bool>{true, false, false, true}));

    // The display is looked up again after the new inputs. Song "b" is second of three, giving
    // "2/3", and its missing note is shown as "--".
    bar.setInputs(inputsFor(threeSongs(), std::string("b")));
    EXPECT_EQ(child<NowPlayingDisplay>(bar, "nowPlaying")->texts(),
              QStringList({"LOUVOR", "68 BPM", "--", "4/4", "2/3"}));
}

TEST(SetlistBar, EmptySetlistShowsEmptyAndNoCards) {
    Reports reports;
    SetlistBar bar(inputsFor({}, std::nullopt));
    listen(bar, reports);
    auto* empty = child<QLabel>(bar, "emptyText");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), "EMPTY");
    EXPECT_TRUE(entries(bar).isEmpty());

    // The text has to be gone from the widget tree, since a merely hidden label would still be
    // found.
    bar.setInputs(inputsFor(threeSongs(), std::nullopt));
    EXPECT_EQ(child<QLabel>(bar, "emptyText"), nullptr);
    EXPECT_EQ(entries(bar).size(), 3);
}

TEST(SetlistBar, CardsShowNameAndSummaryAndSelectOutsideEditMode) {
    Reports reports;
    SetlistBar bar(inputsFor(threeSongs(), std::string("b")));
    listen(bar, reports);
    bar.show();
    const auto shown = entries(bar);
    ASSERT_EQ(shown.size(), 3);
    auto* first = inEntry<SongCard>(shown[0], "songCard");
    EXPECT_EQ(first->name(), "Abertura");
    // The summary joins tempo, metre, note label and pad name. "Pad #2 Shimmer" loses its numbered
    // prefix, "My Pads" stays whole, and a song without a pad ends after the note.
    EXPECT_EQ(first->summary(), "72 6/8 C# Shimmer");
    EXPECT_FALSE(first->isActive());
    EXPECT_EQ(inEntry<SongCard>(shown[1], "songCard")->summary(), "68 4/4 --");
    EXPECT_TRUE(inEntry<SongCard>(shown[1], "songCard")->isActive());
    EXPECT_EQ(inEntry<SongCard>(shown[2], "songCard")->summary(), "84 4/4 Gb My Pads");
    for (QWidget* entry : shown) {
        // The width follows the content up to a limit, while the height is the same for each card.
        EXPECT_LE(inEntry<SongCard>(entry, "songCard")->width(), SongCard::kMaxWidth);
        EXPECT_EQ(inEntry<SongCard>(entry, "songCard")->height(), SongCard::kHeight);
        // Edit tools appear only in edit mode.
        EXPECT_EQ(inEntry<QWidget>(entry, "moveLeftButton"), nullptr);
        EXPECT_EQ(inEntry<QWidget>(entry, "removeButton"), nullptr);
    }

    // The receiver rebuilds the bar from inside the report, as the home screen does.
    QObject::connect(&bar, &SetlistBar::songChosen, [&bar](int position) {
        bar.setInputs(inputsFor(threeSongs(), threeSongs()[static_cast<std::size_t>(position)].id));
    });
    bar.setInputs(inputsFor(threeSongs(), std::string("b")));
    // Position 2 is not the active one here, so the highlight on it afterwards can only come from
    // the inputs set by the receiver.
    click(inEntry<SongCard>(entries(bar)[2], "songCard"));
    ASSERT_EQ(reports.calls, std::vector<std::string>{"select"});
    EXPECT_EQ(reports.songs[0], threeSongs()[2]);
    EXPECT_TRUE(inEntry<SongCard>(entries(bar)[2], "songCard")->isActive());
}

TEST(SetlistBar, EditModeOffersArrowsAndToolsButIgnoresCardClicks) {
    Reports reports;
    SetlistBar bar(inputsFor(threeSongs(), std::string("a"), true));
    listen(bar, reports);
    bar.show();
    auto* editSwitch = child<RidiSmallButton>(bar, "editButton");
    EXPECT_TRUE(editSwitch->isActive());
    EXPECT_EQ(editSwitch->color(), QColor::fromRgba(0xFFC1203B));

    const auto shown = entries(bar);
    ASSERT_EQ(shown.size(), 3);
    // Only the ends lack a neighbour: the first card cannot go left and the last cannot go right.
    const bool leftEnabled[] = {false, true, true};
    const bool rightEnabled[] = {true, true, false};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* left = inEntry<MiniArrowButton>(shown[i], "moveLeftButton");
        auto* right = inEntry<MiniArrowButton>(shown[i], "moveRightButton");
        EXPECT_EQ(left->isEnabled(), leftEnabled[i]);
        EXPECT_EQ(left->hasTapHandler(), leftEnabled[i]);
        EXPECT_EQ(right->isEnabled(), rightEnabled[i]);
        EXPECT_EQ(right->hasTapHandler(), rightEnabled[i]);
        // Clicks the three cards in turn; the check after the loop expects no report from them.
        click(inEntry<SongCard>(shown[i], "songCard"));
    }
    EXPECT_TRUE(reports.calls.empty()) << "a card click in edit mode selected a song";

    // Moving the card at position 1 left reports 1 and 0, and moving it right reports 1 and 2. The
    // bar gets no new inputs in between, so the order stays the same for the second click.
    click(inEntry<QWidget>(shown[1], "moveLeftButton"));
    click(inEntry<QWidget>(shown[1], "moveRightButton"));
    click(inEntry<QWidget>(shown[0], "moveLeftButton"));  // disabled: nothing
    click(inEntry<QWidget>(shown[2], "storeButton"));
    click(inEntry<QWidget>(shown[0], "removeButton"));
    EXPECT_EQ(reports.calls, (std::vector<std::string>{"reorder", "reorder", "update", "delete"}));
    // Reads as the pairs 1, 0 and 1, 2 from the moves, then 2 from the store and 0 from the
    // removal.
    EXPECT_EQ(reports.positions, (std::vector<int>{1, 0, 1, 2, 2, 0}));
    // Moves record no song, which leaves the stored and the removed one.
    EXPECT_EQ(reports.songs, (std::vector<SetlistSong>{threeSongs()[2], threeSongs()[0]}));

    bar.setInputs(inputsFor(threeSongs(), std::string("a"), false));
    EXPECT_FALSE(child<RidiSmallButton>(bar, "editButton")->isActive());
    EXPECT_EQ(child<RidiSmallButton>(bar, "editButton")->color(), QColor::fromRgba(0xFF999088));
}

TEST(SetlistBar, StoreAndRemoveNameTheCardAmongSongsSharingAnId) {
    Reports reports;
    // With one id for both songs, a lookup by id would find "Um"; only the position singles out
    // "Dois".
    std::vector<SetlistSong> songs = {makeSong("same", "Um"), makeSong("same", "Dois")};
    SetlistBar bar(inputsFor(songs, std::string("same"), true));
    listen(bar, reports);
    bar.show();
    click(inEntry<QWidget>(entries(bar)[1], "removeButton"));
    ASSERT_EQ(reports.positions, std::vector<int>{1});
    EXPECT_EQ(reports.songs[0].name, "Dois");
}

// A long setlist in a main screen as wide as a laptop's, its songs named in lengths that vary as
// real names do, so the cards differ in width.
class SetlistStripTest : public ::testing::Test {
  protected:
    static constexpr int kScreenWidth = 1280;

    static std::vector<SetlistSong> songs(int count) {
        const char* names[] = {"Abertura", "Grande e o Senhor",       "Ofertório",
                               "Santo",    "Louvor da noite inteira", "Final"};
        std::vector<SetlistSong> list;
        for (int i = 0; i < count; ++i) {
            // The ids are unique, so an active id means exactly one card, and the number added to
            // the name keeps the titles distinct as the six names repeat.
            list.push_back(makeSong("s" + std::to_string(i),
                                    std::string(names[i % 6]) + " " + std::to_string(i + 1),
                                    60 + i));
        }
        return list;
    }

    void build(int count, std::optional<int> active) {
        m_songs = songs(count);
        // The bar is created with its active song before it has been given a geometry. The screen
        // is its parent and deletes it, so the plain pointer is enough.
        m_bar = new SetlistBar(inputsAt(active), &m_screen);
        m_screen.resize(kScreenWidth, 300);
        m_bar->setGeometry(0, 0, kScreenWidth, m_bar->height());
    }
    void show() {
        m_bar->show();
        m_screen.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_screen));
        // Runs the pending layout and resize events, so the positions read afterwards are settled.
        QApplication::processEvents();
    }
    SetlistBarInputs inputsAt(std::optional<int> active) const {
        // Without an active position the id stays empty; a position outside the list makes at()
        // throw.
        std::optional<std::string> id;
        if (active) id = m_songs.at(static_cast<std::size_t>(*active)).id;
        return inputsFor(m_songs, id);
    }
    // Recalls the song at `position` as every input does: by new inputs for the bar.
    void recall(int position) {
        m_bar->setInputs(inputsAt(position));
        QApplication::processEvents();
    }

    QScrollArea* strip() const { return child<QScrollArea>(*m_bar, "setlistStrip"); }
    // The card at `position` in the strip's viewport's coordinates.
    QRect shownCard(int position) const {
        const auto* card = inEntry<SongCard>(entries(*m_bar).at(position), "songCard");
        // The result changes with the scroll position: a card scrolled out to the left has a
        // negative x, and x 0 is the visible left edge.
        return {card->mapTo(strip()->viewport(), QPoint(0, 0)), card->size()};
    }
    bool wholeInView(int position) const {
        // True only if the whole card lies inside the viewport; a partly cut card counts as not in
        // view.
        return strip()->viewport()->rect().contains(shownCard(position));
    }

    QWidget m_screen;
    std::vector<SetlistSong> m_songs;
    SetlistBar* m_bar = nullptr;
};

// Stepping through the setlist one song at a time, forwards then back, the active card is always
// whole in view, and the strip moves only when it must, and then only as far as it must: the
// card comes to rest on the edge it came in from.
TEST_F(SetlistStripTest, RecallsKeepTheActiveCardWholeInViewMovingNoFurtherThanNeeded) {
    for (const int count : {9, 40}) {
        SCOPED_TRACE(count);
        build(count, 0);
        show();
        ASSERT_TRUE(wholeInView(0));
        std::vector<int> path;
        // For nine songs the path is 1 to 8 and then 7 down to 0, sixteen recalls that cross the
        // strip in both directions.
        for (int i = 1; i < count; ++i) path.push_back(i);
        for (int i = count - 2; i >= 0; --i) path.push_back(i);
        int moves = 0;
        for (const int position : path) {
            SCOPED_TRACE(position);
            // Taken before the recall, since it decides whether the strip was allowed to move at
            // all.
            const bool wasWhole = wholeInView(position);
            const int before = strip()->horizontalScrollBar()->value();
            recall(position);
            ASSERT_TRUE(wholeInView(position))
                << "card at " << shownCard(position).x() << " in " << strip()->viewport()->width();
            const int after = strip()->horizontalScrollBar()->value();
            if (wasWhole) {
                EXPECT_EQ(after, before) << "moved although the card was in view";
                continue;
            }
            ++moves;
            const QRect card = shownCard(position);
            // A growing scroll value means the card came in from the right, so its right edge must
            // meet the viewport's; otherwise its left edge must be at 0. QRect::right() is left +
            // width - 1 on both sides of the comparison, so the two agree exactly.
            if (after > before) {
                EXPECT_EQ(card.right(), strip()->viewport()->rect().right());
            } else {
                EXPECT_EQ(card.left(), 0);
            }
        }
        // Nine cards overflow a 1280 wide strip too, so both lengths do scroll.
        EXPECT_GT(moves, 0);
        // The next round builds another bar in the same screen; deleting a child also removes it
        // from its parent, so the screen does not end up holding two.
        delete m_bar;
    }
}

// A recall that comes before the bar is shown or laid out (a stored setlist restored at start-up)
// shows the active card once the bar has its size; a narrower window brings it back into view.
TEST_F(SetlistStripTest, TheActiveCardIsInViewOnceShownAndAfterAResize) {
    build(40, 30);
    // A second recall before the first layout: the card shown in the end must be that of the
    // latest inputs, 39, and not 30.
    m_bar->setInputs(inputsAt(39));
    show();
    EXPECT_TRUE(wholeInView(39));
    EXPECT_GT(strip()->horizontalScrollBar()->value(), 0);

    // Narrows the bar twice and then restores its width, checking the active card at each size
    // without a new recall.
    for (const int width : {900, 600, kScreenWidth}) {
        SCOPED_TRACE(width);
        m_bar->resize(width, m_bar->height());
        QApplication::processEvents();
        EXPECT_TRUE(wholeInView(39));
    }

    // A middle card, and a bar made narrower while the card sits at the strip's right edge.
    recall(20);
    ASSERT_TRUE(wholeInView(20));
    // Going from 20 to 25 is a step to the right, so any scroll it needs leaves the card at the
    // right edge, the part that a narrower strip cuts off first.
    recall(25);
    ASSERT_TRUE(wholeInView(25));
    m_bar->resize(700, m_bar->height());
    QApplication::processEvents();
    EXPECT_TRUE(wholeInView(25));
}

// The musician's own scrolling is left alone until the next recall: the bar is rebuilt after every
// change, and a rebuild that is not a recall must not pull the strip back.
TEST_F(SetlistStripTest, AScrollByHandHoldsUntilTheNextRecall) {
    build(40, 39);
    show();
    ASSERT_TRUE(wholeInView(39));
    QScrollBar* bar = strip()->horizontalScrollBar();
    const QPoint middle = strip()->viewport()->rect().center();
    // 2400 is twenty notches of 120. The positive direction scrolls back towards the start, and
    // the distance must be enough to push the last card out of view.
    QWheelEvent turn(middle, strip()->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, 2400),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(strip()->viewport(), &turn);
    const int scrolled = bar->value();
    // Makes sure the wheel really moved the strip; otherwise the unchanged value checked below
    // would prove nothing.
    ASSERT_LT(scrolled, bar->maximum());
    ASSERT_FALSE(wholeInView(39));

    // Two rebuilds that keep the active id: the first changes only the armed index, the second
    // drops that again and renames a song. Neither is a recall, so the scroll value must stay as
    // the hand left it.
    SetlistBarInputs armed = inputsAt(39);
    armed.armedIndex = 3;
    m_bar->setInputs(armed);
    QApplication::processEvents();
    m_songs[5].name = "Renomeada";
    m_bar->setInputs(inputsAt(39));
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), scrolled);

    // A different active id is a recall and ends the hold.
    recall(38);
    EXPECT_TRUE(wholeInView(38));
}

// A screen holding the bar in edit mode, as the rename dialog needs one to cover.
class SetlistRenameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_screen.resize(1000, 500);
        // No song is active here, which shows that renaming depends on the card clicked and not on
        // the active song. The screen owns the bar.
        m_bar = new SetlistBar(inputsFor(threeSongs(), std::nullopt, true), &m_screen);
        listen(*m_bar, m_reports);
        m_bar->setDialogScreen(&m_screen);
        m_screen.show();
        m_screen.activateWindow();
        // The dialog's name field can take the keyboard focus only in an active window, and one
        // test checks for that.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_screen));
    }

    // The rename dialog of the second card, opened with the card's button.
    RenameDialog* openRename() {
        click(inEntry<QWidget>(entries(*m_bar)[1], "renameButton"));
        // The dialog is created somewhere below the screen, so it is searched for from there; the
        // result is null if none opened.
        return m_screen.findChild<RenameDialog*>();
    }
    static QLineEdit* field(RenameDialog* dialog) {
        return dialog->findChild<QLineEdit*>(QStringLiteral("nameField"));
    }
    static void press(RenameDialog* dialog, const char* button) {
        click(dialog->findChild<QPushButton*>(QString::fromLatin1(button)));
    }
    static bool isOpen(const QPointer<RenameDialog>& dialog) {
        // A closed dialog may be hidden or already deleted, and both count as not open: the
        // QPointer is null after deletion, and isVisibleTo catches the hidden one.
        return dialog && dialog->isVisibleTo(dialog->window());
    }

    QWidget m_screen;
    SetlistBar* m_bar = nullptr;
    Reports m_reports;
};

TEST_F(SetlistRenameTest, SendsTrimmedNonBlankNames) {
    QPointer<RenameDialog> dialog = openRename();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(field(dialog)->text(), "Louvor");
    EXPECT_EQ(field(dialog)->placeholderText(), "Nome da musica");
    EXPECT_EQ(QApplication::focusWidget(), field(dialog));

    for (const char* blank : {"", "   ", "\t "}) {
        field(dialog)->setText(QString::fromLatin1(blank));
        // The button and the Return key both have to refuse a blank name and leave the dialog
        // open.
        press(dialog, "saveButton");
        QTest::keyClick(field(dialog), Qt::Key_Return);
        EXPECT_TRUE(isOpen(dialog)) << "blank name closed the dialog: '" << blank << "'";
    }
    EXPECT_TRUE(m_reports.calls.empty());

    field(dialog)->setText(QStringLiteral("  Louvor  da  noite "));
    // The outer spaces are dropped and the double ones inside are kept, as the recorded name
    // shows.
    QTest::keyClick(field(dialog), Qt::Key_Return);
    EXPECT_EQ(m_reports.calls, std::vector<std::string>{"rename"});
    // The report names the card at position 1 with its old data, since the bar has not been given
    // the new name.
    EXPECT_EQ(m_reports.songs.at(0), threeSongs()[1]);
    EXPECT_EQ(m_reports.names.at(0), "Louvor  da  noite");
    EXPECT_FALSE(isOpen(dialog));

    // Opens the dialog again to take the other route, the save button, which must also report and
    // close.
    dialog = openRename();
    ASSERT_TRUE(dialog);
    field(dialog)->setText(QStringLiteral("Outro"));
    press(dialog, "saveButton");
    EXPECT_EQ(m_reports.names.back(), "Outro");
    EXPECT_FALSE(isOpen(dialog));
}

TEST_F(SetlistRenameTest, CancelledByButtonOrClickOutside) {
    QPointer<RenameDialog> dialog = openRename();
    ASSERT_TRUE(dialog);
    field(dialog)->setText(QStringLiteral("Novo"));
    press(dialog, "cancelButton");
    EXPECT_FALSE(isOpen(dialog));
    // Carries out pending deleteLater() calls now, so the search in `openRename` cannot come upon
    // the dialog that was just closed.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    dialog = openRename();
    ASSERT_TRUE(dialog);
    // The new dialog starts from the song's name again, because the cancelled "Novo" never reached
    // the inputs.
    EXPECT_EQ(field(dialog)->text(), "Louvor") << "a closed dialog kept its text";
    field(dialog)->setText(QStringLiteral("Novo"));
    // Clicks the widget around the dialog, near its corner, to stand for a click outside.
    QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(isOpen(dialog));
    // Neither way of cancelling may send a rename, although the field held a valid new name both
    // times.
    EXPECT_TRUE(m_reports.calls.empty());
}

}  // namespace
}  // namespace velmora
