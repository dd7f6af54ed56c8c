/*
 * Clicks, types and taps at a metronome panel set in an equipment module inside a key-recording
 * holder, then checks what the panel reports and what it shows. The fixture's build() wires the
 * panel's signals into a text log, so a test can check the order of reports as well as their
 * content, and proposed configurations are also kept whole. State flows the other way through
 * setInputs(), called by a test or, when rebuilds is set, by the proposal handler itself. Many
 * checks concern the keyboard focus: the holder starts with it, and the panel may borrow it only
 * while a tempo is being typed.
 */
#include <QAbstractItemView>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <map>
#include <string>
#include <vector>

#include "widget_test_env.h"
#include "widgets/kit/equipment_module.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/ridi_action_button.h"
#include "widgets/kit/ridi_button.h"
#include "widgets/kit/ridi_push_button.h"
#include "widgets/kit/ridi_start_stop_button.h"
#include "widgets/kit/ridi_toggle_row.h"
#include "widgets/kit/well_selector.h"
#include "widgets/metronome/beat_lamps.h"
#include "widgets/metronome/metronome_panel.h"
#include "widgets/metronome/rhythm_controls.h"
#include "widgets/metronome/tempo_display.h"

namespace velmora {
namespace {

// Records the callbacks in order, as text ("config bpm=69", "commit", "tap", "toggle").
// With `rebuilds`, it behaves like the main screen: a proposed configuration is taken at once.
class MetronomePanelTest : public test::WidgetTest {
  protected:
    // Shared by every build() in a test, so a test that loops over cases clears it at the start of
    // each round.
    std::vector<std::string> calls;
    // The full configurations behind the "config" entries, for tests that compare fields other
    // than the tempo.
    std::vector<AppConfig> proposed;
    // Read when a proposal arrives, not when build() runs. Left false, the panel keeps its old
    // inputs after a proposal, so successive proposals all start from the same configuration.
    bool rebuilds = false;
    test::KeyHolder holder;
    MetronomePanel* panel = nullptr;

    // Shows a panel with the given inputs and gives the holder the focus. A second call adds
    // another panel and module to the same holder instead of replacing the first; panel then
    // points at the newest, and the handlers read that pointer when they run.
    void build(AppConfig config, bool running = false, std::optional<int> beat = std::nullopt) {
        panel = new MetronomePanel({config, running, beat});
        QObject::connect(panel, &MetronomePanel::configProposed, [this](const AppConfig& c) {
            calls.push_back("config bpm=" + std::to_string(c.bpm));
            proposed.push_back(c);
            // Runs inside the panel's own signal, so the panel must cope with new inputs before
            // its emit returns. The running state and the beat are carried over, because a
            // proposal holds only the configuration.
            if (rebuilds)
                panel->setInputs({c, panel->inputs().running, panel->inputs().currentBeat});
        });
        QObject::connect(panel, &MetronomePanel::tempoCommitted,
                         [this] { calls.push_back("commit"); });
        QObject::connect(panel, &MetronomePanel::startStopPressed,
                         [this] { calls.push_back("toggle"); });
        QObject::connect(panel, &MetronomePanel::tapPressed, [this] { calls.push_back("tap"); });
        auto* module = new EquipmentModule(QStringLiteral("METRONOME"), panel, &holder);
        module->setGeometry(10, 10, 300, 640);
        holder.resize(320, 660);
        showAndWait(holder);
        // Comes after the window is shown, so that each test starts with the keys belonging to the
        // screen.
        holder.setFocus();
    }

    static AppConfig withBpm(std::int64_t bpm) {
        AppConfig config;
        config.bpm = bpm;
        return config;
    }

    // Replaces the tempo by typing. The characters go through Latin-1, so the text must stay
    // within that set.
    void typeTempo(const QString& text) {
        QLineEdit* field = panel->tempoField();
        QTest::mouseClick(field, Qt::LeftButton);
        // With the old text selected, the first character typed replaces it. The pointer is not
        // used after this, since a rebuild during typing can put another field in its place.
        field->selectAll();
        // Key by key to whatever has the focus then, as a keyboard does.
        for (const QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
};

// A step at a limit is clamped but still reported: plus at 240 proposes 240 and then commits, just
// as plus at 68 proposes 69 and commits. The owner therefore sees the same pair of reports for
// each click.
TEST_F(MetronomePanelTest, TempoStepsProposeThenCommitEvenAtTheLimits) {
    struct Case {
        std::int64_t bpm;
        bool plus;
        std::int64_t expected;
    };
    for (const Case& c : {Case{68, true, 69}, Case{68, false, 67}, Case{240, true, 240},
                          Case{40, false, 40}, Case{239, true, 240}}) {
        // Each round builds a fresh panel, but the log belongs to the fixture and would still hold
        // the previous round's pair.
        calls.clear();
        build(withBpm(c.bpm));
        QTest::mouseClick(c.plus ? panel->plusKey() : panel->minusKey(), Qt::LeftButton);
        EXPECT_EQ(calls,
                  (std::vector<std::string>{"config bpm=" + std::to_string(c.expected), "commit"}))
            << c.bpm << (c.plus ? " plus" : " minus");
    }
}

// A typed tempo is complete once no further digit can keep it in range (every valid one, from
// 40 to 240): it applies and the stage keys come back. Anything else stays as typed, with the
// keys still the field's.
TEST_F(MetronomePanelTest, TypedTempoAppliesOnlyWholeNumbersInRange) {
    struct Case {
        const char* typed;
        std::vector<std::int64_t> applied;  // one entry per edit that took effect
        const char* shown;
        // Keys that reached the holder during this case, in order. An unfinished tempo must leave
        // this empty, as its characters belong to the field.
        std::vector<int> keysToTheScreen;
    };
    // For "120", neither "1" nor "12" applies, since 12 can still grow to 120; at 120 a further
    // digit would give at least 1200, so it applies at once. "39" is below 40 and 390 is above
    // 240, so it stays in the field unapplied. "+90" applies as 90, and the rebuilt field shows
    // the number without its sign.
    const std::vector<Case> cases = {
        {"39", {}, "39", {}},
        {"241", {}, "241", {}},
        {"40", {40}, "40", {}},
        {"240", {240}, "240", {}},
        {"12a", {}, "12a", {}},
        {"-40", {}, "-40", {}},
        {"+90", {90}, "90", {}},
        {"120", {120}, "120", {}},
        // " 120" is complete: the blank typed after it is already the screen's.
        {" 120 ", {120}, "120", {Qt::Key_Space}},
    };
    rebuilds = true;
    build(withBpm(68));
    // One panel serves all the cases, so each starts from whatever tempo or leftover text the last
    // one left. This works because typeTempo() clicks the field and selects its text first.
    for (const Case& c : cases) {
        calls.clear();
        holder.keys.clear();
        typeTempo(QString::fromLatin1(c.typed));
        std::vector<std::string> expected;
        for (const std::int64_t bpm : c.applied) {
            expected.push_back("config bpm=" + std::to_string(bpm));
            expected.push_back("commit");
        }
        EXPECT_EQ(calls, expected) << '"' << c.typed << '"';
        EXPECT_EQ(panel->tempoField()->text(), QString::fromLatin1(c.shown))
            << '"' << c.typed << '"';
        // The focus returns to the screen exactly when an edit took effect; rejected text keeps
        // the field active so that it can be corrected.
        EXPECT_EQ(holder.hasFocus(), !c.applied.empty()) << '"' << c.typed << '"';
        EXPECT_EQ(holder.keys, c.keysToTheScreen) << '"' << c.typed << '"';
    }
}

// "24" could still become 240 and "7" could become 70, while "300" can never be valid; Return
// treats them alike. Nothing is reported, the field goes back to the configured 68 and the holder
// gets the focus, so the next round starts from the same state.
TEST_F(MetronomePanelTest, EnterDropsAnUnfinishedTempoAndGivesTheKeysBack) {
    rebuilds = true;
    build(withBpm(68));
    for (const char* typed : {"24", "7", "300"}) {
        calls.clear();
        typeTempo(QString::fromLatin1(typed));
        // Without the focus still in the field, the Return below would prove nothing about an
        // unfinished edit.
        ASSERT_TRUE(panel->tempoField()->hasFocus()) << typed;
        QTest::keyClick(panel->tempoField(), Qt::Key_Return);
        EXPECT_TRUE(calls.empty()) << typed;
        EXPECT_EQ(panel->tempoField()->text(), QStringLiteral("68")) << typed;
        EXPECT_TRUE(holder.hasFocus()) << typed;
    }
}

TEST_F(MetronomePanelTest, NewTempoRecreatesTheFieldKeepingTheTypingFocus) {
    rebuilds = true;
    build(withBpm(68));
    // Kept to compare addresses after the rebuild; it must not be dereferenced once the field has
    // been replaced.
    QLineEdit* before = panel->tempoField();
    typeTempo(QStringLiteral("12"));  // unfinished: the field keeps the keys
    EXPECT_TRUE(calls.empty());

    // A tempo change from elsewhere replaces the field, dropping its edit state; the click on a
    // key hands the keys to the screen.
    QTest::mouseClick(panel->plusKey(), Qt::LeftButton);
    QLineEdit* after = panel->tempoField();
    EXPECT_NE(after, before);
    EXPECT_EQ(after->text(), QStringLiteral("69"));
    EXPECT_TRUE(holder.hasFocus());
    EXPECT_FALSE(after->isUndoAvailable()) << "edit state dropped";
    calls.clear();
    // Sent straight to the new field, although the holder has the focus. Removing the 9 from "69"
    // leaves "6", which is below 40 but can still grow into 60 to 69, so nothing is reported until
    // the 5 completes 65.
    QTest::keyClick(after, Qt::Key_Backspace);  // "6": ignored
    QTest::keyClick(after, Qt::Key_5);          // "65"
    EXPECT_EQ(calls, (std::vector<std::string>{"config bpm=65", "commit"}));
}

// A tap is the moment the key goes down: a finger sliding off the key before it lifts changes
// nothing.
TEST_F(MetronomePanelTest, TapIsReportedAsTheKeyGoesDown) {
    build(withBpm(68));
    const QPoint centre(panel->tapKey()->width() / 2, panel->tapKey()->height() / 2);
    // A negative y lies above the key's top edge, so this release lands outside it.
    const QPoint offTheKey(centre.x(), -40);
    std::size_t pressed = 0;
    for (const QPoint releasedAt : {centre, centre, offTheKey, centre}) {
        QTest::mousePress(panel->tapKey(), Qt::LeftButton, {}, centre);
        // The count is checked between press and release. If a release reported too, the next
        // press would find one entry more than expected.
        EXPECT_EQ(calls.size(), ++pressed) << "reported as the key goes down";
        QTest::mouseRelease(panel->tapKey(), Qt::LeftButton, {}, releasedAt);
    }
    EXPECT_EQ(calls, std::vector<std::string>(4, "tap"));
    EXPECT_TRUE(proposed.empty()) << "the tempo is the stage's to derive";
}

// The configuration sets the number of lamps, and the beat picks the one to light, counted from
// zero. Green needs both the accent and beat 0: with the accent on, beat 3 of 6/8 is amber, and
// without it beat 0 is amber too.
TEST_F(MetronomePanelTest, BeatLampsFollowMetreAccentAndRunning) {
    struct Case {
        bool time68, accent, running;
        std::optional<int> beat;
        int count;
        std::map<int, QRgb> lit;  // lamp -> colour; every other lamp is off
    };
    // In the first case beat 5 lights the sixth and last lamp of a 6/8 bar. The last case is
    // running without a beat yet, which must look the same as stopped.
    const std::vector<Case> cases = {
        {true, false, true, 5, 6, {{5, kit::kLedAmber}}},
        {false, true, true, 0, 4, {{0, kit::kLedGreen}}},
        {false, false, true, 0, 4, {{0, kit::kLedAmber}}},
        {true, true, true, 3, 6, {{3, kit::kLedAmber}}},
        {false, true, false, 0, 4, {}},  // stopped: nothing lit, whatever the beat
        {false, true, true, std::nullopt, 4, {}},
    };
    AppConfig config;
    build(config);
    for (const Case& c : cases) {
        config.time68 = c.time68;
        config.accent = c.accent;
        panel->setInputs({config, c.running, c.beat});
        // Asked for again after each setInputs(), so the check reads the widget that belongs to
        // the new inputs.
        BeatLamps* lamps = panel->beatLamps();
        ASSERT_EQ(lamps->count(), c.count);
        for (int i = 0; i < c.count; ++i) {
            // A lamp missing from the map is expected to be off, so a lamp left lit from the
            // previous case is caught as well.
            const QRgb expected = c.lit.count(i) ? c.lit.at(i) : kit::kLedOff;
            EXPECT_EQ(lamps->lampColor(i), expected) << "lamp " << i;
        }
    }
    // And on screen: the accented first beat glows green.
    config.time68 = false;
    config.accent = true;
    panel->setInputs({config, true, 0});
    // Gives the event loop time to paint the new look before the picture is taken.
    QTest::qWait(20);
    const QImage shot = snapshot(*panel->beatLamps());
    const QPoint centre = panel->beatLamps()->lampArea(0).center();
    const QColor seen = shot.pixelColor(centre);
    // Loose limits on two channels are enough to tell green from amber without tying the test to
    // exact pixel values.
    EXPECT_GT(seen.green(), 200);
    EXPECT_LT(seen.red(), 80);
}

// Counts paint events per widget.
class PaintCounter : public QObject {
  public:
    std::map<QObject*, int> paints;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // An entry appears with a widget's first paint, so a widget that was never painted has
        // none.
        if (event->type() == QEvent::Paint) ++paints[watched];
        // False lets the event travel on to the widget, so counting does not stop the painting.
        return false;
    }
};

TEST_F(MetronomePanelTest, ABeatRepaintsOnlyTheLamps) {
    AppConfig config;
    config.accent = true;
    build(config, true, 0);
    PaintCounter counter;
    const QList<QWidget*> widgets = panel->findChildren<QWidget*>();
    // Only widgets that exist at this point are watched, and the panel itself is not among its own
    // children. A child created later would go uncounted.
    for (QWidget* widget : widgets) widget->installEventFilter(&counter);
    // Let every look be drawn once.
    for (const int beat : {1, 2, 3, 0}) {
        panel->setInputs({config, true, beat});
        // Separate waits keep Qt from merging several beats into one paint event; the count below
        // depends on that.
        QTest::qWait(20);
    }
    // Taken once beats 1, 2, 3 and 0 have each been shown. The second round repeats those same
    // looks, so any increase means that a look was drawn again.
    const int looksDrawn = panel->beatLamps()->renderCount();
    counter.paints.clear();

    for (const int beat : {1, 2, 3, 0, 1}) {
        panel->setInputs({config, true, beat});
        QTest::qWait(20);
    }
    EXPECT_GE(counter.paints[panel->beatLamps()], 5);
    // Entries other than the lamps' own come from real paints, so each one left here is a widget
    // that repainted without need.
    for (const auto& [widget, count] : counter.paints) {
        if (widget == panel->beatLamps()) continue;
        ADD_FAILURE() << widget->metaObject()->className() << " repainted " << count << " times";
    }
    EXPECT_EQ(panel->beatLamps()->renderCount(), looksDrawn) << "lamp looks come from the cache";
}

// Without rebuilds the panel keeps the first configuration, so each proposal differs from it in
// one field and the changes do not add up. The tempo of 99 must come through untouched.
TEST_F(MetronomePanelTest, SoundMetreAndAccentProposeOneChangedField) {
    AppConfig config;
    config.metroSound = "click";
    config.bpm = 99;
    build(config);
    EXPECT_EQ(panel->soundSelector()->shownText(), QStringLiteral("CLICK"));
    panel->soundSelector()->pick(0);
    QTest::mouseClick(panel->metreRow()->key(), Qt::LeftButton);
    QTest::mouseClick(panel->accentRow()->key(), Qt::LeftButton);
    ASSERT_EQ(proposed.size(), 3u);
    AppConfig sound = config;
    sound.metroSound = "beep";
    AppConfig metre = config;
    metre.time68 = true;
    AppConfig accent = config;
    accent.accent = true;
    EXPECT_EQ(proposed[0], sound);
    EXPECT_EQ(proposed[1], metre);
    EXPECT_EQ(proposed[2], accent);
    EXPECT_EQ(panel->soundSelector()->shownText(), QStringLiteral("CLICK")) << "until rebuilt";
}

// Each proposal is taken at once, so every step builds on the one before and the order of the
// picks matters. The rhythm pointer is held throughout, which requires the controls to survive
// setInputs() and update in place.
TEST_F(MetronomePanelTest, MetreGroupsAndDivisionProposeTheirChanges) {
    rebuilds = true;
    build(withBpm(97));
    RhythmControls* rhythm = panel->rhythmControls();
    EXPECT_EQ(rhythm->metreSelector()->shownText(), QStringLiteral("4/4"));
    EXPECT_FALSE(rhythm->groupSelector()->isEnabled()) << "4/4 has one grouping";
    rhythm->metreSelector()->pick(5);  // 7/8
    ASSERT_EQ(proposed.size(), 1u);
    EXPECT_EQ(proposed.back().effectiveMetre(), Metre::sevenEight);
    // The older 6/8 flag must stay off for 7/8, while the metre itself is read through
    // effectiveMetre().
    EXPECT_FALSE(proposed.back().time68);
    EXPECT_EQ(proposed.back().bpm, 97);
    EXPECT_TRUE(rhythm->groupSelector()->isEnabled());
    EXPECT_EQ(
        rhythm->groupSelector()->entries(),
        (QStringList{QStringLiteral("2+2+3"), QStringLiteral("2+3+2"), QStringLiteral("3+2+2")}));
    rhythm->groupSelector()->pick(2);
    EXPECT_EQ(proposed.back().effectiveBeatGroups(), (BeatGroups{3, 2, 2}));
    EXPECT_EQ(panel->beatLamps()->count(), 7);
    // Bit i is set when a new group starts at lamp i. For 3+2+2 the groups start at 0, 3 and 5;
    // the first start is left out of the mask, which gives 8 + 32 = 40.
    EXPECT_EQ(panel->beatLamps()->groupStarts(), (1U << 3U) | (1U << 5U));
    // In a /8 metre only eighths divide the beat.
    EXPECT_EQ(rhythm->subdivisionSelector()->entries(),
              (QStringList{QStringLiteral("OFF"), QStringLiteral("1/8")}));
    EXPECT_FALSE(rhythm->levelSelector()->isEnabled());
    rhythm->subdivisionSelector()->pick(1);
    EXPECT_EQ(proposed.back().subdivision, Subdivision::eighths);
    EXPECT_TRUE(rhythm->levelSelector()->isEnabled());
    rhythm->levelSelector()->pick(3);
    // The fourth entry, at index 3, stands for a volume of 30.
    EXPECT_EQ(proposed.back().subdivisionVol, 30);
    // The 6/8 key and the chooser are one choice.
    QTest::mouseClick(panel->metreRow()->key(), Qt::LeftButton);
    EXPECT_EQ(proposed.back().effectiveMetre(), Metre::sixEight);
    EXPECT_EQ(rhythm->metreSelector()->shownText(), QStringLiteral("6/8"));
    rhythm->metreSelector()->pick(1);  // 3/4
    EXPECT_FALSE(panel->metreRow()->value());
    // Back in a quarter-note metre the list grows from two entries to four, so its contents must
    // follow each change of metre.
    EXPECT_EQ(rhythm->subdivisionSelector()->entries().size(), 4);
}

// Twelve lamps are the tightest fit tested here. Beat 6 opens a group but is amber in spite of the
// accent, because green is kept for the first beat of the bar.
TEST_F(MetronomePanelTest, TwelveLampsShowTheirGroupsAndLightTheBeatHeard) {
    AppConfig config = AppConfig{}.copyWith(
        {.accent = true, .metre = Metre::twelveEight, .subdivision = Subdivision::eighths});
    build(config, true, 6);
    BeatLamps* lamps = panel->beatLamps();
    ASSERT_EQ(lamps->count(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(lamps->lampColor(i), i == 6 ? kit::kLedAmber : kit::kLedOff) << i;
    // Every lamp within the row, and the gap before each group wider than inside one.
    const auto left = [lamps](int i) {
        const QRect area = lamps->lampArea(i);
        // A lamp is centred in its area, which can be wider than the lamp, so half the spare width
        // is added to reach the lamp's visible left edge.
        return area.x() + (area.width() - BeatLamps::kDiameter) / 2;
    };
    EXPECT_GE(left(0), 0);
    EXPECT_LE(left(11) + BeatLamps::kDiameter, lamps->width());
    // Lamps 2 and 3 lie on either side of a group boundary, while 1 and 2 share a group; the next
    // check confirms that spacing inside two different groups is equal.
    EXPECT_GT(left(3) - left(2), left(2) - left(1));
    EXPECT_EQ(left(2) - left(1), left(5) - left(4));
    const QString path = QDir::temp().filePath(QStringLiteral("velmora-metronome-12-8.png"));
    // Leaves a picture in the temp directory for a person to look at; the test also fails if it
    // cannot be written.
    EXPECT_TRUE(holder.grab().save(path));
}

// A click reports "toggle" and leaves the key as it was. The running look changes only when the
// owner passes new inputs, so the key cannot claim a start that has not happened.
TEST_F(MetronomePanelTest, StartStopOnlyAsksTheOwner) {
    build(AppConfig{});
    QTest::mouseClick(panel->startStopKey(), Qt::LeftButton);
    EXPECT_EQ(calls, std::vector<std::string>{"toggle"});
    EXPECT_FALSE(panel->startStopKey()->running());
    panel->setInputs({AppConfig{}, true, std::nullopt});
    EXPECT_TRUE(panel->startStopKey()->running());
}

TEST_F(MetronomePanelTest, KeysAndSelectorsLeaveTheStageKeysWithTheMainScreen) {
    build(withBpm(100));
    QTest::mouseClick(panel->plusKey(), Qt::LeftButton);
    QTest::mouseClick(panel->tapKey(), Qt::LeftButton);
    QTest::mouseClick(panel->startStopKey(), Qt::LeftButton);
    QTest::mouseClick(panel->accentRow()->key(), Qt::LeftButton);
    // Clicks the row beside its key, which must not take the focus either.
    QTest::mouseClick(panel->accentRow(), Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_EQ(QApplication::focusWidget(), &holder);

    // The tempo field takes the focus only when clicked, and even then lets Escape through.
    QTest::mouseClick(panel->tempoField(), Qt::LeftButton);
    EXPECT_TRUE(panel->tempoField()->hasFocus());
    QTest::keyClick(panel->tempoField(), Qt::Key_Escape);
    // Escape was sent to the field, yet the holder recorded it, and as the only key: the clicks
    // before it produced none.
    EXPECT_EQ(holder.keys, std::vector<int>{Qt::Key_Escape});

    holder.setFocus();
    QTest::mouseClick(panel->soundSelector(), Qt::LeftButton);
    EXPECT_TRUE(panel->soundSelector()->view()->isVisible());
    // The list is closed before the focus is checked, so the check covers the state left behind
    // after someone has looked at the sounds.
    panel->soundSelector()->hidePopup();
    EXPECT_EQ(test::mainWindowFocus(holder), &holder);
}

}  // namespace
}  // namespace velmora
