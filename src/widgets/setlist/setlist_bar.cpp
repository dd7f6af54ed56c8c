/*
 * Shows the setlist as a header over a sideways scrolling strip of song cards, all built from one
 * SetlistBarInputs value. Taps leave as signals, and the bar changes its songs only when setInputs
 * brings new values. setInputs picks the smallest update that will do: the section text alone, a
 * new header with moved highlights, or a full rebuild. m_cards runs parallel to the songs, one
 * card per index, and both the highlights and the scrolling depend on that. m_followActive says
 * whether the strip may scroll itself to the active card; the user's own scrolling turns it off,
 * and a new active song or a change of width turns it on.
 */
#include "widgets/setlist/setlist_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "desktop/display_fonts.h"
#include "widgets/dialogs/rename_dialog.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/mini_arrow_button.h"
#include "widgets/kit/ridi_action_button.h"
#include "widgets/kit/ridi_nav_button.h"
#include "widgets/kit/ridi_small_button.h"
#include "widgets/kit/status_lamp.h"
#include "widgets/kit/styled_label.h"
#include "widgets/setlist/map_length.h"
#include "widgets/setlist/now_playing_display.h"
#include "widgets/setlist/song_card.h"
#include "widgets/setlist/song_summary.h"

namespace velmora {
namespace {
constexpr QRgb kBackground = kit::kSetlistBackground;
constexpr QRgb kRule = kit::kFrameBorder;
constexpr QRgb kTitle = kit::kText;
constexpr QRgb kAccentRed = kit::kAccentRed;
constexpr QRgb kGreen = kit::kLedGreen;
constexpr QRgb kMuted = kit::kMutedText;
constexpr QRgb kAmber = kit::kLedAmber;
constexpr QRgb kRemoveRed = kit::kLampRed;
constexpr qreal kEmptyOpacity = 0.3;
constexpr int kHeaderButtonSide = 28;
constexpr int kCardButtonSide = 22;
constexpr int kPaddingX = 16;
constexpr int kPaddingY = 8;
constexpr int kHeaderGap = 10;
constexpr int kEntryGap = 12;
constexpr int kEntryInnerGap = 6;
constexpr int kCardButtonGap = 3;
constexpr int kArrowGap = 6;
constexpr int kFileButtonWidth = 104;
constexpr int kFileButtonHeight = 28;

const QString kNoKey = QStringLiteral("--");

QString scrollStyle() {
    return QStringLiteral(
               "QScrollArea { background: transparent; border: none; }"
               "QScrollArea > QWidget > QWidget { background: transparent; }"
               "QScrollBar:horizontal { height: 5px; background: transparent; margin: 0; }"
               "QScrollBar::handle:horizontal { background: %1; border-radius: 2px;"
               " min-width: 40px; }"
               "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
               "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal"
               " { background: none; }")
        .arg(kit::styleColour(kRule));
}

QColor withOpacity(QRgb rgba, qreal opacity) {
    QColor colour = QColor::fromRgba(rgba);
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

// Hands a widget that may be inside its own event handler to the event loop for deletion.
void retire(QWidget* widget) {
    // Null is expected here: on the first rebuild the scroll area has no widget to hand back.
    // Detaching the widget means its old parent neither shows it nor finds it among its children
    // while the deletion waits.
    if (!widget) return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}
}  // namespace

SetlistBar::SetlistBar(SetlistBarInputs inputs, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_scroll(new QScrollArea(this)) {
    setFocusPolicy(Qt::NoFocus);
    m_scroll->setObjectName(QStringLiteral("setlistStrip"));
    // A scroll area takes the focus by default and then eats the arrow keys the stage needs.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFixedHeight(kStripHeight);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
    m_scroll->setStyleSheet(scrollStyle());
    // Wheel turns and width changes of the visible part arrive at the viewport, not at this
    // widget, so eventFilter has to watch it.
    m_scroll->viewport()->installEventFilter(this);
    QScrollBar* scrollBar = m_scroll->horizontalScrollBar();
    // Qt emits actionTriggered for the user's actions on the bar but not for setValue, so the
    // scrolling done by revealActiveCard does not switch the following off.
    connect(scrollBar, &QScrollBar::actionTriggered, this, [this] { m_followActive = false; });
    // The content's final width may be known only after a layout pass, later than the call that
    // built it. Revealing again when the range changes puts the active card in view once there is
    // room to scroll to it.
    connect(scrollBar, &QScrollBar::rangeChanged, this, &SetlistBar::revealActiveCard);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPaddingX, kPaddingY, kPaddingX, kPaddingY);
    layout->setSpacing(kPaddingY);
    layout->addWidget(m_scroll);
    rebuild();
    // Has to come after rebuild, since the height hint must include the header that rebuild
    // inserts.
    setFixedHeight(layout->sizeHint().height());
    revealActiveCard();
}

void SetlistBar::setInputs(SetlistBarInputs inputs) {
    // Giving the new inputs the old section position makes the comparison below ignore that field.
    // Equality then means that at most the section moved on, which happens bar by bar during play
    // and needs only the display's text changed.
    SetlistBarInputs sameButSection = inputs;
    sameButSection.sectionPosition = m_inputs.sectionPosition;
    if (sameButSection == m_inputs) {
        m_inputs.sectionPosition = inputs.sectionPosition;
        if (m_nowPlaying) m_nowPlaying->setSection(shownSection());
        return;
    }
    // A recall changes only which song is active or armed: the cards stay and only their
    // highlight moves, so stepping through a long setlist costs no rebuild of the strip.
    const bool sameCards = inputs.songs == m_inputs.songs && inputs.editMode == m_inputs.editMode &&
                           inputs.notes == m_inputs.notes && m_cards.size() == inputs.songs.size();
    // Must be compared before m_inputs is overwritten. Only a different active song restarts the
    // following here, so other updates leave the strip where the user scrolled it.
    if (inputs.activeSongId != m_inputs.activeSongId) m_followActive = true;
    m_inputs = std::move(inputs);
    if (!sameCards) {
        rebuild();
    } else {
        replaceHeader();
        for (std::size_t i = 0; i < m_cards.size(); ++i) {
            if (!m_cards[i]) continue;
            const std::string& id = m_inputs.songs[i].id;
            // Without an active song the first test fails, which turns every highlight off and
            // keeps the empty optional from being read.
            m_cards[i]->setActive(m_inputs.activeSongId && id == *m_inputs.activeSongId);
        }
    }
    revealActiveCard();
}

// Scrolls no further than needed to show the active song's whole entry, and does nothing once the
// user has scrolled away. The scroll bar's range signal can also call it, so it checks the index
// against m_cards, which is shorter than the song list while a rebuild is filling it.
void SetlistBar::revealActiveCard() {
    if (!m_followActive || !m_scroll->widget()) return;
    const int active = activeIndex(m_inputs.songs, m_inputs.activeSongId);
    if (active < 0 || static_cast<std::size_t>(active) >= m_cards.size()) return;
    const SongCard* card = m_cards[static_cast<std::size_t>(active)];
    if (!card) return;
    // The card with its edit tools beside it, when it has them.
    const QWidget* entry = card->parentWidget();
    // Measured within the content widget, the same scale as the scroll bar's value, so the two can
    // be compared directly.
    const int left = entry->mapTo(m_scroll->widget(), QPoint(0, 0)).x();
    const int right = left + entry->width();
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    const int shownLeft = bar->value();
    const int shownRight = shownLeft + m_scroll->viewport()->width();
    // An entry cut off on the left, or wider than the visible part, is aligned by its left edge so
    // that its beginning shows.
    if (left < shownLeft || right - left > shownRight - shownLeft) {
        bar->setValue(left);
    } else if (right > shownRight) {
        // With 100 to 500 visible and an entry from 450 to 600, the value becomes 100 + 600 - 500
        // = 200, and the entry ends exactly at the right edge.
        bar->setValue(shownLeft + right - shownRight);
    }
}

// Replaces the header and every card. The scroll position is read before the old strip is taken
// out and put back after the new one is in.
void SetlistBar::rebuild() {
    replaceHeader();
    // Keep the strip where the user scrolled it: the bar is rebuilt after every change.
    const int scrolled = m_scroll->horizontalScrollBar()->value();
    // Cleared before the old strip is retired, so no entry refers to a card about to be deleted;
    // buildStrip fills the list again.
    m_cards.clear();
    retire(m_scroll->takeWidget());
    m_scroll->setWidget(buildStrip());
    // A scroll bar limits its value to its range, so the content gets its size before the old
    // position is restored.
    m_scroll->widget()->adjustSize();
    m_scroll->horizontalScrollBar()->setValue(scrolled);
}

// Swaps in a header built from the current m_inputs, which the caller must have stored already.
// The new header takes the old one's place in the layout; the first one goes in at index 0, above
// the strip the constructor has already added.
void SetlistBar::replaceHeader() {
    const int active = activeIndex(m_inputs.songs, m_inputs.activeSongId);
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    QWidget* header = buildHeader(active);
    if (m_header) {
        // The layout hands back the old header's item; it is ours to delete.
        delete layout->replaceWidget(m_header, header);
        retire(m_header);
    } else {
        layout->insertWidget(0, header);
    }
    m_header = header;
}

// The section position belongs to the active song, while the header shows an armed song in its
// place. With song 1 active and song 2 armed there is therefore no section to show; with song 1
// both active and armed the position stays. An armed index outside the list counts as not armed.
std::optional<SectionPosition> SetlistBar::shownSection() const {
    const int count = static_cast<int>(m_inputs.songs.size());
    const bool armed = m_inputs.armedIndex && *m_inputs.armedIndex >= 0 &&
                       *m_inputs.armedIndex < count &&
                       *m_inputs.armedIndex != activeIndex(m_inputs.songs, m_inputs.activeSongId);
    return armed ? std::nullopt : m_inputs.sectionPosition;
}

QWidget* SetlistBar::buildHeader(int active) {
    const SetlistBarInputs& in = m_inputs;
    const int count = static_cast<int>(in.songs.size());
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("setlistHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kHeaderGap);

    auto* lamp = new StatusLamp(QColor::fromRgba(kGreen), !in.songs.empty(), header);
    lamp->setObjectName(QStringLiteral("statusLamp"));
    row->addWidget(lamp);

    auto* title = styledLabel(QStringLiteral("SETLIST"), DisplayFonts::display(11, 800, 2.5),
                              QColor::fromRgba(kTitle), header);
    row->addWidget(title);

    const bool armed = in.armedIndex && *in.armedIndex >= 0 && *in.armedIndex < count;
    // An armed song takes precedence over the active one. With neither, this is negative and a
    // stretch fills the display's place, which keeps the buttons at the right.
    const int shown = armed ? *in.armedIndex : active;
    if (shown >= 0) {
        const SetlistSong& song = in.songs[static_cast<std::size_t>(shown)];
        auto* nowPlaying = new NowPlayingDisplay(
            song, keyName(in.notes, song.config.noteId, kNoKey), shown + 1, count, header);
        nowPlaying->setObjectName(QStringLiteral("nowPlaying"));
        nowPlaying->setArmed(armed);
        nowPlaying->setSection(shownSection());
        row->addWidget(nowPlaying, 1);
        m_nowPlaying = nowPlaying;
    } else {
        row->addStretch(1);
    }

    // Stepping is judged from the active song, even while the display shows an armed one. With
    // three songs and the first active, only the next button works; with no active song neither
    // does.
    const bool canGoBack = active > 0;
    const bool canGoOn = active >= 0 && active < count - 1;
    auto* prev = new RidiNavButton(BarIcon::skipPrevious, canGoBack, header);
    prev->setObjectName(QStringLiteral("prevButton"));
    if (canGoBack) connect(prev, &RidiNavButton::tapped, this, &SetlistBar::previousRequested);
    auto* next = new RidiNavButton(BarIcon::skipNext, canGoOn, header);
    next->setObjectName(QStringLiteral("nextButton"));
    if (canGoOn) connect(next, &RidiNavButton::tapped, this, &SetlistBar::nextRequested);
    auto* add = new RidiSmallButton(BarIcon::plus, QColor::fromRgba(kGreen), false,
                                    kHeaderButtonSide, header);
    add->setObjectName(QStringLiteral("addButton"));
    connect(add, &RidiSmallButton::tapped, this, &SetlistBar::addRequested);
    auto* edit =
        new RidiSmallButton(BarIcon::pencil, QColor::fromRgba(in.editMode ? kAccentRed : kMuted),
                            in.editMode, kHeaderButtonSide, header);
    edit->setObjectName(QStringLiteral("editButton"));
    connect(edit, &RidiSmallButton::tapped, this, &SetlistBar::editToggled);
    for (QWidget* button :
         {static_cast<QWidget*>(prev), static_cast<QWidget*>(next), static_cast<QWidget*>(add)}) {
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    if (in.editMode) {
        // The whole list's own tools, beside the edit switch that shows them.
        const std::pair<const char*, void (SetlistBar::*)()> tools[] = {
            {"EXPORTAR", &SetlistBar::exportRequested},
            {"IMPORTAR", &SetlistBar::importRequested},
            {"HISTÓRICO", &SetlistBar::historyRequested},
        };
        for (const auto& [label, signal] : tools) {
            auto* button = new RidiActionButton(QString::fromUtf8(label), header);
            button->setObjectName(QStringLiteral("fileButton"));
            connect(button, &RidiActionButton::tapped, this, signal);
            button->setFixedSize(kFileButtonWidth, kFileButtonHeight);
            row->addWidget(button, 0, Qt::AlignVCenter);
        }
    }
    // Added after the list tools, so the edit switch stays at the right end whether or not they
    // are shown.
    row->addWidget(edit, 0, Qt::AlignVCenter);
    header->setFixedHeight(RidiNavButton::kSide);
    return header;
}

QWidget* SetlistBar::buildStrip() {
    // Created without a parent because QScrollArea::setWidget takes ownership of it in rebuild.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("setlistContent"));
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    if (m_inputs.songs.empty()) {
        auto* empty =
            styledLabel(QStringLiteral("EMPTY"), DisplayFonts::display(13, QFont::Bold, 4.0),
                        withOpacity(kAccentRed, kEmptyOpacity), content);
        empty->setObjectName(QStringLiteral("emptyText"));
        empty->setAlignment(Qt::AlignCenter);
        row->addWidget(empty);
        // Leaves m_cards empty, in step with the empty song list.
        return content;
    }
    row->setSpacing(kEntryGap);
    // Entries are built in list order because each one appends its card to m_cards, and that order
    // is what ties a card to its song.
    for (std::size_t i = 0; i < m_inputs.songs.size(); ++i) {
        row->addWidget(buildEntry(static_cast<int>(i), content), 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    return content;
}

// Builds one song's card and, in edit mode, the move arrows before it and the tools after it. The
// handlers keep the position they were built with. That holds because any change to the songs
// makes setInputs rebuild the strip, which replaces these handlers along with their buttons.
QWidget* SetlistBar::buildEntry(int position, QWidget* parent) {
    const SetlistBarInputs& in = m_inputs;
    const SetlistSong& song = in.songs[static_cast<std::size_t>(position)];
    const int last = static_cast<int>(in.songs.size()) - 1;
    auto* entry = new QWidget(parent);
    entry->setObjectName(QStringLiteral("songEntry"));
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kEntryInnerGap);

    if (in.editMode) {
        auto* arrows = new QVBoxLayout;
        arrows->setSpacing(kArrowGap);
        const bool canMoveLeft = position > 0;
        const bool canMoveRight = position < last;
        auto* left = new MiniArrowButton(BarIcon::chevronLeft, canMoveLeft, entry);
        left->setObjectName(QStringLiteral("moveLeftButton"));
        // An arrow at the end of the list gets no handler, so the target position sent is within
        // the list: of three songs, the first can only go right and the last only left.
        if (canMoveLeft) {
            connect(left, &MiniArrowButton::tapped, this,
                    [this, position] { emit moveRequested(position, position - 1); });
        }
        auto* right = new MiniArrowButton(BarIcon::chevronRight, canMoveRight, entry);
        right->setObjectName(QStringLiteral("moveRightButton"));
        if (canMoveRight) {
            connect(right, &MiniArrowButton::tapped, this,
                    [this, position] { emit moveRequested(position, position + 1); });
        }
        arrows->addWidget(left);
        arrows->addWidget(right);
        row->addLayout(arrows);
    }

    const bool active = in.activeSongId && song.id == *in.activeSongId;
    // A song without sections has no map to measure, so its card gets an empty length instead of
    // 0:00.
    const QString length = song.config.sections.empty()
                               ? QString()
                               : minutesAndSeconds(mapLengthSeconds(song.config.sections));
    // The entry must be the card's direct parent, as revealActiveCard takes parentWidget() for the
    // area to bring into view.
    auto* card = new SongCard(QString::fromStdString(song.name), cardSummary(song.config, in.notes),
                              length, active, entry);
    card->setObjectName(QStringLiteral("songCard"));
    // In edit mode the cards stay put: the tools beside them do the work.
    if (!in.editMode) {
        connect(card, &SongCard::tapped, this, [this, position] { emit songChosen(position); });
    }
    m_cards.push_back(card);
    row->addWidget(card);

    if (in.editMode) {
        auto* tools = new QVBoxLayout;
        tools->setSpacing(kCardButtonGap);
        auto* rename = new RidiSmallButton(BarIcon::editNote, QColor::fromRgba(kTitle), false,
                                           kCardButtonSide, entry);
        rename->setObjectName(QStringLiteral("renameButton"));
        // The lambda holds its own copy of the song, so it does not depend on m_inputs keeping the
        // same elements.
        connect(rename, &RidiSmallButton::tapped, this,
                [this, song, position] { askNewName(position, song); });
        auto* store = new RidiSmallButton(BarIcon::save, QColor::fromRgba(kAmber), false,
                                          kCardButtonSide, entry);
        store->setObjectName(QStringLiteral("storeButton"));
        connect(store, &RidiSmallButton::tapped, this,
                [this, position] { emit storeRequested(position); });
        auto* remove = new RidiSmallButton(BarIcon::close, QColor::fromRgba(kRemoveRed), false,
                                           kCardButtonSide, entry);
        remove->setObjectName(QStringLiteral("removeButton"));
        connect(remove, &RidiSmallButton::tapped, this,
                [this, position] { emit removeRequested(position); });
        tools->addWidget(rename);
        tools->addWidget(store);
        tools->addWidget(remove);
        row->addLayout(tools);
    }
    return entry;
}

// Opens the rename dialog and passes its answers on as signals. The answers come later, when
// setInputs may already have changed the list, so each handler first checks that the position
// still holds the song the dialog was about. If song 2 has moved to 1 in the meantime, the answer
// is dropped rather than applied to the song now at 2.
void SetlistBar::askNewName(int position, const SetlistSong& song) {
    RenameDialog* dialog = showRenameDialog(dialogScreen(), song);
    connect(
        dialog, &RenameDialog::midiOutChosen, this,
        [this, position](const SetlistSong& edited, const std::vector<MidiOutMessage>& messages) {
            // The range test comes first, so a list that has become shorter is not indexed past
            // its end.
            if (position >= static_cast<int>(m_inputs.songs.size()) ||
                m_inputs.songs[static_cast<std::size_t>(position)] != edited)
                return;
            emit midiOutRequested(position, messages);
        });
    connect(dialog, &RenameDialog::renameChosen, this,
            [this, position](const SetlistSong& named, const std::string& name,
                             const std::vector<SongSection>& sections, bool spokenGuide) {
                if (position >= static_cast<int>(m_inputs.songs.size()) ||
                    m_inputs.songs[static_cast<std::size_t>(position)] != named)
                    return;
                emit renameRequested(position, QString::fromStdString(name), sections, spokenGuide);
            });
}

// Chooses the widget the dialog is shown on: the one set explicitly, else the nearest ancestor
// that accepts focus, else the window. The bar and its scroll area refuse focus, so neither could
// stand in for that ancestor.
QWidget* SetlistBar::dialogScreen() const {
    if (m_dialogScreen) return m_dialogScreen;
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (ancestor->focusPolicy() != Qt::NoFocus) return ancestor;
    }
    return window();
}

void SetlistBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kBackground));
    painter.setPen(QColor::fromRgba(kRule));
    // A one pixel rule along the top edge, drawn over the fill.
    painter.drawLine(0, 0, width(), 0);
}

bool SetlistBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_scroll->viewport()) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::Wheel) {
        // Set here by hand because the setValue below does not emit actionTriggered.
        m_followActive = false;
        // The strip only scrolls sideways, so an ordinary wheel turn moves it sideways too.
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        if (delta.x() == 0 && delta.y() != 0) {
            QScrollBar* bar = m_scroll->horizontalScrollBar();
            // A turn of +120 lowers the value by 120 and shows what lies to the left. Returning
            // true consumes the event; a turn with a sideways part falls through to the scroll
            // area's own handling.
            bar->setValue(bar->value() - delta.y());
            return true;
        }
    } else if (event->type() == QEvent::Resize) {
        // A window leaving full screen, say: the active card comes back into the narrower strip
        // (by the scroll range that changes with it).
        auto* resize = static_cast<QResizeEvent*>(event);
        // A change of height alone hides no card, so the user's scroll position is then left as it
        // is.
        if (resize->size().width() != resize->oldSize().width()) m_followActive = true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace velmora
