#include "widgets/stage/stage_view.h"

#include <QPaintEvent>
#include <QPainter>

#include "models/metre.h"
#include "widgets/setlist/song_summary.h"
#include "widgets/stage/stage_beat_lamps.h"

namespace velmora {
namespace {

// What a 1280 × 800 screen leaves the view once the header and setlist have their rows.
constexpr QSize kPreferredSize(1260, 560);
// Below this the owner scrolls; down to it every text still fits whole.
constexpr QSize kMinimumSize(360, 180);

}  // namespace

StageView::Inputs StageView::Inputs::fromConfig(const AppConfig& config) {
    Inputs inputs;
    inputs.bpm = config.bpm;
    inputs.metre = metreText(config);
    inputs.beats = metreInfo(config.effectiveMetre()).beats;
    inputs.groupStarts = groupStartBits(config.effectiveBeatGroups());
    inputs.accent = config.accent;
    return inputs;
}

StageView::StageView(QWidget* parent) : StageView(Inputs{}, parent) {}

StageView::StageView(const Inputs& inputs, QWidget* parent)
    : QWidget(parent), m_inputs(inputs), m_lamps(new StageBeatLamps(this)) {
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Every pixel is painted here or by the lamps, so Qt need not clear behind them.
    setAttribute(Qt::WA_OpaquePaintEvent);
    updateLamps();
    relayout();
}

void StageView::setInputs(const Inputs& inputs) {
    if (inputs == m_inputs) return;
    const StageTextLayout::Texts before = shownTexts();
    m_inputs = inputs;
    updateLamps();
    // A beat changes only the lamps; the texts are laid out again only when one of them changed.
    if (shownTexts() != before) {
        relayout();
        update();
    }
}

StageTextLayout::Texts StageView::shownTexts() const {
    return {.name = m_inputs.songName.toUpper(),
            .tempo = QString::number(m_inputs.bpm),
            .metre = m_inputs.metre,
            .key = m_inputs.key,
            .nextName = m_inputs.nextSongName.toUpper(),
            .section = m_inputs.sectionName.toUpper(),
            .nextSection = m_inputs.nextSectionName.toUpper()};
}

void StageView::updateLamps() {
    m_lamps->setInputs({.beats = m_inputs.beats,
                        .groupStarts = m_inputs.groupStarts,
                        .lit = m_inputs.running ? m_inputs.litBeat : std::nullopt,
                        .accent = m_inputs.accent,
                        .flash = m_inputs.flash});
}

void StageView::relayout() {
    m_layout = StageTextLayout(size(), shownTexts());
    m_lamps->setSideMargin(m_layout.sideMargin());
    m_lamps->setGeometry(m_layout.lampBand());
}

void StageView::resizeEvent(QResizeEvent*) {
    relayout();
}

QRect StageView::lampBand() const {
    return m_lamps->geometry();
}

QRect StageView::lampRect(int index) const {
    return m_lamps->lampRect(index).translated(m_lamps->pos());
}

QSize StageView::sizeHint() const {
    return kPreferredSize;
}

QSize StageView::minimumSizeHint() const {
    return kMinimumSize;
}

void StageView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor::fromRgba(StageTextLayout::pageColour()));
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const StageTextLayout::Item& item : m_layout.items()) {
        if (!event->region().intersects(item.rect)) continue;
        painter.setFont(item.font);
        painter.setPen(QColor::fromRgba(item.colour));
        painter.drawText(item.origin, item.text);
    }
}

}  // namespace velmora
