/*
 * Renders a StageView at chosen sizes and checks the pixels of its snapshot against the text
 * boxes, lamp rectangles and colours that the view reports. Most tests build inputs from song(),
 * pass them to the fixture's show(), then query the layout through text() or scan the image.
 * show() has to come first, because the other fixture helpers read the view it creates, and each
 * call replaces the previous view. Tests about change keep one view and feed it through
 * setInputs(), since a flash or a partial repaint depends on what was shown before.
 */
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "widget_test_env.h"
#include "widgets/kit/palette.h"
#include "widgets/stage/stage_beat_lamps.h"
#include "widgets/stage/stage_view.h"

namespace velmora {
namespace {

using Role = StageTextLayout::Role;

// WCAG 2 relative luminance and contrast ratio.
double linearChannel(int value) {
    // Scales 0-255 to 0-1 before the sRGB curve is undone. A channel value of 10 (0.039) takes the
    // linear branch and 11 (0.043) the power branch.
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Ignores alpha. The three weights add up to 1, so white gives 1 and black gives 0.
double luminance(QRgb colour) {
    return 0.2126 * linearChannel(qRed(colour)) + 0.7152 * linearChannel(qGreen(colour)) +
           0.0722 * linearChannel(qBlue(colour));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Sets the alpha byte to full so that two colours compare equal on red, green and blue alone.
QRgb opaque(QRgb colour) {
    return colour | 0xFF000000U;
}

// The bounding box of the pixels of exactly `colour`; null when there are none.
QRect boxOf(const QImage& image, QRgb colour) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // A default QRect is null, and uniting it with the first matching pixel gives just
            // that pixel. Blended pixels at a glyph's edge do not match, so the box measures solid
            // ink.
            if (opaque(image.pixel(x, y)) == opaque(colour)) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// A plain four-beat song that tests adjust field by field. Fields not named here keep the defaults
// of StageView::Inputs, and an empty name stands for no song.
StageView::Inputs song(QString name = QStringLiteral("Rocha Eterna"),
                       QString next = QStringLiteral("Oceanos")) {
    return {.songName = std::move(name),
            .bpm = 120,
            .metre = QStringLiteral("4/4"),
            .key = QStringLiteral("C#"),
            .nextSongName = std::move(next),
            .beats = 4};
}

// Counts the paint events a widget gets and what they cover.
class PaintRecorder : public QObject {
  public:
    int count = 0;
    // The union of the regions painted since the last reset(), so several small paints can be
    // checked as one area.
    QRegion painted;

    // Recording starts here, so paints from before construction are not counted.
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    void reset() {
        count = 0;
        painted = {};
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        // Returning false passes the event on, so the watched widget still paints as usual.
        return false;
    }
};

class StageViewTest : public test::WidgetTest {
  protected:
    // Owned by the fixture and empty until show() runs.
    std::unique_ptr<StageView> view;

    // Builds a fresh view each time, so no flash or lamp state leaks from one case to the next.
    // The old view is destroyed here, so copy anything needed from it before calling again.
    StageView& show(const StageView::Inputs& inputs, QSize size) {
        view = std::make_unique<StageView>(inputs);
        view->resize(size);
        showAndWait(*view);
        return *view;
    }

    // Returns null when the layout left that role out, which the tests use to prove a text is
    // absent. Ask again after show() or setInputs() instead of keeping the pointer.
    const StageTextLayout::Item* text(Role role) const {
        for (const StageTextLayout::Item& item : view->texts()) {
            if (item.role == role) return &item;
        }
        return nullptr;
    }

    // Samples the lamp's centre pixel, where the disc's own colour shows rather than the glow
    // around it.
    QRgb lampColourShown(const QImage& image, int index) const {
        return opaque(image.pixel(view->lampRect(index).center()));
    }

    // A point of the band clear of every lamp and its glow.
    QPoint bandPointClearOfLamps() const {
        // Two pixels in from the band's left edge, at mid height.
        const QRect band = view->lampBand();
        return {band.left() + 2, band.center().y()};
    }
};

// Checks the contrast helper itself, because the legibility tests below rest on it. Equal greys
// must give exactly 1, the lowest ratio possible.
TEST_F(StageViewTest, WcagContrastMatchesKnownPairs) {
    EXPECT_NEAR(contrast(0xFFFFFFFF, 0xFF000000), 21.0, 1e-9);
    EXPECT_NEAR(contrast(0xFF767676, 0xFFFFFFFF), 4.54, 0.01);
    EXPECT_NEAR(contrast(0xFF777777, 0xFF777777), 1.0, 1e-9);
}

TEST_F(StageViewTest, NameAndTempoAreLargeEnoughToReadFromTheBackOfAStage) {
    show(song(), {1260, 560});
    const QImage image = snapshot(*view);
    image.save(QStringLiteral("/tmp/stage-view-1260x560.png"));

    // Text is found by its colour alone, so this measures the ink really drawn and not the font
    // size asked for.
    const QRect name = boxOf(image, StageTextLayout::colourOf(Role::name));
    const QRect tempo = boxOf(image, StageTextLayout::colourOf(Role::tempo));
    EXPECT_GE(name.height(), 40) << "name capitals " << name.height() << " px";
    EXPECT_GE(tempo.height(), 120) << "tempo digits " << tempo.height() << " px";
    // What was measured is the name and the tempo, where the layout put them.
    ASSERT_TRUE(text(Role::name) && text(Role::tempo));
    // boxOf() merges every pixel of the colour. If another text shared it, the box would stretch
    // outside this rectangle and fail here.
    EXPECT_TRUE(text(Role::name)->rect.contains(name));
    EXPECT_TRUE(text(Role::tempo)->rect.contains(tempo));
    // The ink must span over 90% of the box, which shows that the whole name was measured and not
    // a fragment.
    EXPECT_GT(name.width(), text(Role::name)->rect.width() * 0.9);
}

TEST_F(StageViewTest, EveryTextReadsAgainstThePageItIsDrawnOn) {
    // The second case removes the key and turns on the flash at beat 0, so the contrast is also
    // checked with the lamps at their brightest and the key's placeholder showing.
    const std::vector<StageView::Inputs> cases = {song(), [] {
                                                      StageView::Inputs noKey = song();
                                                      noKey.key.clear();
                                                      noKey.running = true;
                                                      noKey.litBeat = 0;
                                                      noKey.flash = true;
                                                      return noKey;
                                                  }()};
    for (const StageView::Inputs& inputs : cases) {
        show(inputs, {1260, 560});
        const QImage image = snapshot(*view);
        const QRgb page = StageTextLayout::pageColour();
        EXPECT_EQ(opaque(image.pixel(2, 2)), opaque(page));
        // Name, tempo, its unit, metre, key, and the next song's caption and name make seven. A
        // missing key still counts, as a placeholder takes its place.
        ASSERT_EQ(view->texts().size(), 7U);
        for (const StageTextLayout::Item& item : view->texts()) {
            SCOPED_TRACE(item.text.toStdString());
            // 4.5 is the WCAG AA minimum for normal text. The item's own colour is used because
            // the missing-key placeholder differs from its role's colour.
            EXPECT_GE(contrast(item.colour, page), 4.5);
            // The line box's corner lies above the capitals: it shows what the text sits on.
            EXPECT_EQ(opaque(image.pixel(item.rect.topLeft())), opaque(page));
            EXPECT_EQ(opaque(image.pixel(item.rect.bottomRight())), opaque(page));
        }
    }
}

// Runs every case at every size, 25 views in all, and checks three things for each: texts fit
// their boxes, boxes do not meet, and no pixel is inked elsewhere.
TEST_F(StageViewTest, TextsFitWholeAndApartAtEveryScreenSize) {
    struct Size {
        QSize size;
        const char* shot;
    };
    // Sizes without a file name save no picture. The last one is the smallest size the view itself
    // asks for.
    const std::vector<Size> sizes = {{{1260, 560}, nullptr},
                                     {{780, 330}, "/tmp/stage-view-780x330.png"},
                                     {{1004, 330}, "/tmp/stage-view-1004x330.png"},
                                     {{1900, 830}, "/tmp/stage-view-1900x830.png"},
                                     {StageView().minimumSizeHint(), nullptr}};
    // Sixty wide capitals cannot fit at these sizes uncut, so this case forces the layout to
    // shorten both names.
    StageView::Inputs wide = song(QString(60, QLatin1Char('W')), QString(60, QLatin1Char('M')));
    wide.bpm = 300;
    wide.metre = QStringLiteral("12/8");
    wide.key = QStringLiteral("F#m");
    wide.beats = 12;
    // Bits 3, 6 and 9 are set, which splits twelve beats into threes. The first beat has no bit of
    // its own.
    wide.groupStarts = 0b1001001000;
    StageView::Inputs running = song(QStringLiteral("Grande é o Senhor do universo inteiro"));
    running.running = true;
    running.litBeat = 0;
    running.accent = true;
    // A song with a map: the section playing and the next, as long as names get.
    StageView::Inputs mapped = wide;
    mapped.sectionName = QString(40, QLatin1Char('W'));
    mapped.nextSectionName = QString(40, QLatin1Char('M'));
    StageView::Inputs sectionShot = running;
    sectionShot.sectionName = QStringLiteral("Pré-refrão 2");
    sectionShot.nextSectionName = QStringLiteral("Refrão 2");
    const std::vector<StageView::Inputs> cases = {song(), wide, running, mapped, sectionShot};
    // Matches cases by index. The section, the next section's caption and its name raise the usual
    // seven to ten.
    const std::vector<std::size_t> textCounts = {7, 7, 7, 10, 10};

    for (const Size& size : sizes) {
        for (std::size_t c = 0; c < cases.size(); ++c) {
            SCOPED_TRACE(std::to_string(size.size.width()) + "x" +
                         std::to_string(size.size.height()) + " case " + std::to_string(c));
            show(cases[c], size.size);
            const QImage image = snapshot(*view);
            if (size.shot && c == 2) image.save(QString::fromLatin1(size.shot));
            // Case 4 gets its own file beside case 2's: stage-view-780x330.png becomes
            // stage-view-780x330-section.png.
            if (size.shot && c == 4)
                image.save(QString::fromLatin1(size.shot).replace(".png", "-section.png"));
            ASSERT_EQ(view->texts().size(), textCounts[c]);
            const QRect band = view->lampBand();
            EXPECT_EQ(band.left(), 0);
            EXPECT_EQ(band.width(), view->width());
            EXPECT_TRUE(view->rect().contains(band));
            // Collects all the area where ink is allowed: the band first, then each text's box as
            // the loop reaches it.
            QRegion drawn(band);
            for (std::size_t i = 0; i < view->texts().size(); ++i) {
                const StageTextLayout::Item& item = view->texts()[i];
                SCOPED_TRACE(item.text.toStdString());
                const QFontMetricsF metrics(item.font);
                // Measured with the item's own font, so a text that was shortened must fit in its
                // shortened form.
                EXPECT_LE(metrics.horizontalAdvance(item.text), item.rect.width());
                EXPECT_LE(metrics.height(), item.rect.height());
                EXPECT_TRUE(view->rect().contains(item.rect));
                EXPECT_FALSE(item.rect.intersects(band));
                // Starting at i + 1 compares each pair once: 21 pairs for seven texts, 45 for ten.
                for (std::size_t j = i + 1; j < view->texts().size(); ++j) {
                    EXPECT_FALSE(item.rect.intersects(view->texts()[j].rect))
                        << "meets " << view->texts()[j].text.toStdString();
                }
                drawn += item.rect;
            }
            // Nothing is inked outside the texts' boxes and the band.
            int stray = 0;
            QPoint firstStray;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (!drawn.contains(QPoint(x, y)) &&
                        opaque(image.pixel(x, y)) != opaque(StageTextLayout::pageColour())) {
                        // Keeps the first stray pixel and only counts the rest, so a bad layout
                        // gives one failure with a position instead of one per pixel.
                        if (stray++ == 0) firstStray = {x, y};
                    }
                }
            }
            EXPECT_EQ(stray, 0) << "first at " << firstStray.x() << "," << firstStray.y();
            for (int i = 0; i < cases[c].beats; ++i) {
                EXPECT_TRUE(band.contains(view->lampRect(i)));
                // The first lamp has no left neighbour to compare with. The others must start
                // strictly after the previous lamp ends.
                if (i > 0) {
                    EXPECT_GT(view->lampRect(i).left(), view->lampRect(i - 1).right());
                }
            }
        }
    }
}

// Compares three lengths at one size: a short name, 30 characters that fit once the font shrinks,
// and 61 that need cutting as well.
TEST_F(StageViewTest, LongNameShrinksBeforeItIsCut) {
    // Returns a copy, because the next call destroys the view the item came from. A missing name
    // gives an empty item rather than a null pointer.
    const auto nameShown = [this](const QString& name) {
        show(song(name), {780, 330});
        const StageTextLayout::Item* item = text(Role::name);
        return item ? *item : StageTextLayout::Item{};
    };
    const StageTextLayout::Item shortName = nameShown(QStringLiteral("Rocha"));
    const QString thirty = QStringLiteral("Quão grande és tu meu Senhor e");
    const StageTextLayout::Item shrunk = nameShown(thirty);
    const QString sixty = thirty + QStringLiteral(" Deus de toda a criação sem fim");
    ASSERT_EQ(sixty.size(), 61);
    const StageTextLayout::Item cut = nameShown(sixty);

    EXPECT_EQ(shrunk.text, thirty.toUpper());
    EXPECT_LT(shrunk.font.pixelSize(), shortName.font.pixelSize());
    EXPECT_TRUE(cut.text.endsWith(QChar(0x2026)));
    // Dropping the final ellipsis must leave an exact beginning of the capitalised name, so
    // nothing is lost from the middle.
    EXPECT_TRUE(sixty.toUpper().startsWith(cut.text.chopped(1)));
    // Shrinking has a floor: even a name that gets cut keeps at least half the short name's pixel
    // size.
    EXPECT_GE(cut.font.pixelSize(), shortName.font.pixelSize() / 2);
    EXPECT_LE(QFontMetricsF(cut.font).horizontalAdvance(cut.text), cut.rect.width());
    EXPECT_LE(cut.rect.right(), view->width());
}

TEST_F(StageViewTest, TheSectionReadsUnderTheNameAndTheNextSmallerBesideIt) {
    StageView::Inputs inputs = song();
    inputs.sectionName = QStringLiteral("Refrão 2");
    inputs.nextSectionName = QStringLiteral("Ponte 1");
    show(inputs, {1260, 560});
    const QImage image = snapshot(*view);
    image.save(QStringLiteral("/tmp/stage-view-section-1260x560.png"));
    const StageTextLayout::Item* section = text(Role::section);
    const StageTextLayout::Item* caption = text(Role::nextSectionCaption);
    const StageTextLayout::Item* next = text(Role::nextSection);
    ASSERT_TRUE(section && caption && next && text(Role::name) && text(Role::tempo));
    EXPECT_EQ(section->text, QStringLiteral("REFRÃO 2"));
    EXPECT_EQ(caption->text, QStringLiteral("PRÓXIMA SEÇÃO"));
    EXPECT_EQ(next->text, QStringLiteral("PONTE 1"));
    // Under the name, over the tempo; the next one to the right, smaller, on the same line.
    EXPECT_GT(section->rect.top(), text(Role::name)->rect.bottom());
    EXPECT_LT(section->rect.bottom(), text(Role::tempo)->rect.top());
    // Equal origin heights put both texts on one baseline although their font sizes differ.
    EXPECT_EQ(next->origin.y(), section->origin.y());
    EXPECT_GT(caption->rect.left(), section->rect.right());
    EXPECT_LT(next->font.pixelSize(), section->font.pixelSize());
    // Still read from the back of a stage, the section among them.
    const QRect sectionInk = boxOf(image, StageTextLayout::colourOf(Role::section));
    EXPECT_TRUE(section->rect.contains(sectionInk));
    EXPECT_GE(sectionInk.height(), 30) << "section capitals";
    EXPECT_GE(boxOf(image, StageTextLayout::colourOf(Role::name)).height(), 40);
    EXPECT_GE(boxOf(image, StageTextLayout::colourOf(Role::tempo)).height(), 120);
    for (const StageTextLayout::Item& item : view->texts())
        EXPECT_GE(contrast(item.colour, StageTextLayout::pageColour()), 4.5)
            << item.text.toStdString();

    // An unnamed section shows only what comes next; the last one only itself.
    inputs.sectionName.clear();
    // Reuses the same view, so this also proves that setInputs() lays the texts out again. From
    // here on roles are looked up afresh, not through the pointers taken above.
    view->setInputs(inputs);
    EXPECT_EQ(text(Role::section), nullptr);
    ASSERT_TRUE(text(Role::nextSection));
    inputs.sectionName = QStringLiteral("Final");
    inputs.nextSectionName.clear();
    view->setInputs(inputs);
    // The caption goes together with the name it introduces.
    EXPECT_EQ(text(Role::nextSectionCaption), nullptr);
    ASSERT_TRUE(text(Role::section));
    EXPECT_EQ(text(Role::section)->text, QStringLiteral("FINAL"));
}

TEST_F(StageViewTest, LampsLightTheHeardBeat) {
    struct Case {
        int beats;
        std::optional<int> lit;
        bool accent;
        bool running;
        int litIndex;  // -1: none lit
        // Unused when litIndex is -1, since no lamp index equals it.
        QRgb litColour;
    };
    // Green needs both beat 0 and the accent: beat 0 without it is amber, and beat 2 with it is
    // amber too. A stopped song lights nothing even with a lit beat given, and neither does a
    // running one without a lit beat.
    const std::vector<Case> cases = {
        {4, 0, true, true, 0, kit::kLedGreen},    {4, 0, false, true, 0, kit::kLedAmber},
        {4, 2, true, true, 2, kit::kLedAmber},    {4, 0, true, false, -1, 0},
        {12, 11, true, true, 11, kit::kLedAmber}, {6, std::nullopt, true, true, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.beats) + " beats, lit " + std::to_string(c.lit.value_or(-1)));
        StageView::Inputs inputs = song();
        inputs.beats = c.beats;
        inputs.litBeat = c.lit;
        inputs.accent = c.accent;
        inputs.running = c.running;
        show(inputs, {1260, 560});
        const QImage image = snapshot(*view);
        for (int i = 0; i < c.beats; ++i) {
            EXPECT_EQ(lampColourShown(image, i),
                      opaque(i == c.litIndex ? c.litColour : kit::kLedOff))
                << "lamp " << i;
        }
        // As many discs as beats along the band's middle line.
        int discs = 0;
        const int y = view->lampBand().center().y();
        bool inDisc = false;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = opaque(image.pixel(x, y));
            const bool disc = pixel == opaque(kit::kLedOff) || pixel == opaque(kit::kLedGreen) ||
                              pixel == opaque(kit::kLedAmber);
            // Counts only the step into a disc. Two discs that touched would count as one, so the
            // total also proves there is a gap between neighbours.
            if (disc && !inDisc) ++discs;
            inDisc = disc;
        }
        EXPECT_EQ(discs, c.beats);
    }
}

// Walks one view through a sequence of beats. The steps build on each other, because a flash
// depends on the beat shown before.
TEST_F(StageViewTest, FlashMarksOnlyANewDownbeatAndFadesOut) {
    const QRgb page = opaque(StageTextLayout::pageColour());
    StageView::Inputs inputs = song();
    inputs.running = true;
    inputs.flash = true;
    inputs.litBeat = 3;
    show(inputs, {1260, 560});
    // Away from the lamps, a change of colour at this point can come only from the flash and not
    // from a lit lamp.
    const QPoint clear = bandPointClearOfLamps();
    EXPECT_EQ(opaque(snapshot(*view).pixel(clear)), page) << "beat 4 does not flash";

    inputs.litBeat = 0;
    view->setInputs(inputs);
    const QImage lit = snapshot(*view);
    EXPECT_GT(luminance(lit.pixel(clear)), 0.6) << "a bright flash on the downbeat";
    // A second sample three pixels from the right edge shows that the flash spans the band.
    EXPECT_GT(luminance(lit.pixel(view->width() - 3, clear.y())), 0.6) << "across the width";
    // The extra 150 ms leaves room for the last fade step to be painted after the flash time has
    // run out.
    QTest::qWait(StageBeatLamps::kFlashMs + 150);
    EXPECT_EQ(opaque(snapshot(*view).pixel(clear)), page) << "gone after its fade";

    // The same beat passed again, its lamp now accented, is no new downbeat; the next bar's is.
    inputs.accent = true;
    view->setInputs(inputs);
    const QImage again = snapshot(*view);
    EXPECT_EQ(opaque(again.pixel(clear)), page);
    EXPECT_EQ(lampColourShown(again, 0), opaque(kit::kLedGreen));
    // Leaving beat 0 and coming back makes a new downbeat. No events run between the two calls, so
    // the view must notice the change in setInputs() and not while painting.
    inputs.litBeat = 1;
    view->setInputs(inputs);
    inputs.litBeat = 0;
    view->setInputs(inputs);
    EXPECT_GT(luminance(snapshot(*view).pixel(clear)), 0.6);

    // Stopping ends it at once.
    inputs.running = false;
    // There is no wait after the flash above, so the page colour here means the flash was cut
    // short and did not simply fade.
    view->setInputs(inputs);
    EXPECT_EQ(opaque(snapshot(*view).pixel(clear)), page);

    // Switched off, the downbeat lights its lamp and nothing else.
    inputs.flash = false;
    inputs.accent = false;
    inputs.running = true;
    // Goes to beat 3 and back to 0 so that a real new downbeat occurs with the flash off.
    // Otherwise the missing flash would prove nothing.
    inputs.litBeat = 3;
    view->setInputs(inputs);
    inputs.litBeat = 0;
    view->setInputs(inputs);
    const QImage off = snapshot(*view);
    EXPECT_EQ(opaque(off.pixel(clear)), page);
    EXPECT_EQ(lampColourShown(off, 0), opaque(kit::kLedAmber));
}

TEST_F(StageViewTest, NoNextSongOrNoSongLeavesItsLineEmpty) {
    const auto rowBelowBandIsEmpty = [this] {
        const QImage image = snapshot(*view);
        // QRect::bottom() is the last row inside the band, so the scan starts one row further
        // down, where the next song's line sits.
        const int top = view->lampBand().bottom() + 1;
        for (int y = top; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (opaque(image.pixel(x, y)) != opaque(StageTextLayout::pageColour()))
                    return false;
            }
        }
        return true;
    };
    show(song(QStringLiteral("Rocha Eterna"), QString()), {1260, 560});
    EXPECT_EQ(text(Role::nextCaption), nullptr);
    EXPECT_EQ(text(Role::nextName), nullptr);
    EXPECT_TRUE(rowBelowBandIsEmpty());
    for (const StageTextLayout::Item& item : view->texts())
        EXPECT_NE(item.text, QStringLiteral("PRÓXIMA"));

    // With the setlist empty the current settings still show, under a blank name line.
    show(song(QString(), QString()), {1260, 560});
    EXPECT_EQ(text(Role::name), nullptr);
    ASSERT_TRUE(text(Role::tempo) && text(Role::metre) && text(Role::key));
    EXPECT_EQ(text(Role::tempo)->text, QStringLiteral("120"));
    // A null box means that not one pixel has the name's colour, so the name is absent from the
    // drawing as well as from the layout.
    EXPECT_EQ(boxOf(snapshot(*view), StageTextLayout::colourOf(Role::name)), QRect());

    // The counter-check: with a next song the same scan must find ink, which proves the empty
    // results above mean something.
    show(song(), {1260, 560});
    ASSERT_TRUE(text(Role::nextCaption) && text(Role::nextName));
    EXPECT_EQ(text(Role::nextCaption)->text, QStringLiteral("PRÓXIMA"));
    EXPECT_EQ(text(Role::nextName)->text, QStringLiteral("OCEANOS"));
    EXPECT_FALSE(rowBelowBandIsEmpty());
}

TEST_F(StageViewTest, KeyIsShownOrMarkedAbsent) {
    show(song(), {1260, 560});
    ASSERT_TRUE(text(Role::key));
    EXPECT_EQ(text(Role::key)->text, QStringLiteral("C#"));
    EXPECT_EQ(text(Role::metre)->text, QStringLiteral("4/4"));
    EXPECT_EQ(text(Role::tempoUnit)->text, QStringLiteral("BPM"));

    StageView::Inputs noKey = song();
    noKey.key.clear();
    show(noKey, {1260, 560});
    ASSERT_TRUE(text(Role::key));
    EXPECT_EQ(text(Role::key)->text, QStringLiteral("--"));
    // The placeholder has a colour of its own, so it cannot be taken for a real key.
    EXPECT_NE(text(Role::key)->colour, StageTextLayout::colourOf(Role::key));
}

TEST_F(StageViewTest, ABeatRepaintsOnlyTheLampsItChanges) {
    StageView::Inputs inputs = song();
    inputs.running = true;
    inputs.litBeat = 0;
    show(inputs, {1260, 560});
    auto* lamps = view->findChild<StageBeatLamps*>();
    ASSERT_NE(lamps, nullptr);
    PaintRecorder viewPaints(view.get());
    PaintRecorder lampPaints(lamps);
    // Lets paints still pending from the first show arrive, so the reset below starts from a quiet
    // view.
    QTest::qWait(30);
    viewPaints.reset();
    lampPaints.reset();

    // Identical inputs must cause no repaint at all, in the view or in the lamps.
    view->setInputs(inputs);
    QTest::qWait(30);
    EXPECT_EQ(viewPaints.count, 0);
    EXPECT_EQ(lampPaints.count, 0);

    inputs.litBeat = 1;
    view->setInputs(inputs);
    QTest::qWait(30);
    EXPECT_EQ(viewPaints.count, 0) << "the texts are not repainted for a beat";
    EXPECT_GE(lampPaints.count, 1);
    // Going from beat 0 to beat 1 turns one lamp off and another on, so two areas may change. Any
    // paint outside them leaves a remainder in the subtraction below.
    const QRegion changed = QRegion(lamps->lampArea(0)) + lamps->lampArea(1);
    EXPECT_TRUE((lampPaints.painted - changed).isEmpty());
    // QRegion::contains() with a rectangle is true on any overlap, so this says lamp 3 was not
    // touched even in part.
    EXPECT_FALSE(lampPaints.painted.contains(lamps->lampRect(3)));

    lampPaints.reset();
    // The reverse case: a tempo change must repaint the text and leave the lamps alone.
    inputs.bpm = 121;
    view->setInputs(inputs);
    QTest::qWait(30);
    EXPECT_GE(viewPaints.count, 1);
    EXPECT_EQ(text(Role::tempo)->text, QStringLiteral("121"));
    EXPECT_EQ(lampPaints.count, 0) << "a new tempo leaves the lamps alone";
}

TEST_F(StageViewTest, NeverTakesTheStageKeysFocus) {
    test::KeyHolder holder;
    holder.resize(800, 400);
    // The holder is the parent and deletes the stage, so the fixture's own view stays empty in
    // this test.
    auto* stage = new StageView(song(), &holder);
    stage->setGeometry(10, 10, 780, 330);
    showAndWait(holder);
    // Focus is placed before the clicks, so that a click which took it would show up in the check
    // below.
    holder.setFocus();
    QTest::mouseClick(stage, Qt::LeftButton, {}, stage->rect().center());
    QTest::mouseClick(stage, Qt::LeftButton, {}, stage->lampBand().center());
    EXPECT_EQ(test::mainWindowFocus(holder), &holder);
    EXPECT_EQ(stage->focusPolicy(), Qt::NoFocus);
    // findChildren() searches the whole subtree by default. One focusable child would be enough to
    // take the keys on a click.
    for (QWidget* child : stage->findChildren<QWidget*>()) {
        EXPECT_EQ(child->focusPolicy(), Qt::NoFocus);
        EXPECT_TRUE(stage->rect().contains(child->geometry()));
    }
    EXPECT_EQ(stage->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(stage->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
}

TEST_F(StageViewTest, InputsFromConfigFollowTheMetre) {
    struct Case {
        Metre metre;
        const char* shown;
        int beats;
    };
    for (const Case& c : {Case{Metre::fourFour, "4/4", 4}, Case{Metre::sixEight, "6/8", 6},
                          Case{Metre::twelveEight, "12/8", 12}}) {
        // A fresh config per case keeps one metre's settings from leaking into the next.
        AppConfig config;
        config.metre = c.metre;
        // Set along with the metre so that both fields of the config agree about 6/8.
        config.time68 = c.metre == Metre::sixEight;
        config.bpm = 97;
        config.accent = true;
        const StageView::Inputs inputs = StageView::Inputs::fromConfig(config);
        EXPECT_EQ(inputs.metre, QString::fromLatin1(c.shown));
        EXPECT_EQ(inputs.beats, c.beats);
        // Compared with the config's own effective groups rather than a fixed number, so this
        // checks the hand-over and not the grouping itself.
        EXPECT_EQ(inputs.groupStarts, groupStartBits(config.effectiveBeatGroups()));
        EXPECT_EQ(inputs.bpm, 97);
        EXPECT_TRUE(inputs.accent);
    }
}

}  // namespace
}  // namespace velmora
