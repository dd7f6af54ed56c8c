/*
 * Frames a body widget with a border, a title strip and a thin rule, and puts a soft shadow
 * underneath. The layout's margins keep the body clear of the strip, while paintEvent() draws the
 * frame through a look cache that calls back to renderFrame(). Whatever renderFrame() reads
 * besides the size must therefore invalidate that cache when it changes, as setTitle() does.
 */
#include "widgets/kit/equipment_module.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "desktop/display_fonts.h"
#include "widgets/kit/kit_style.h"
#include "widgets/kit/shadow_underlay.h"

namespace velmora {
namespace {

constexpr qreal kCornerRadius = 6;
constexpr qreal kTitleSize = 11;
constexpr int kTitleWeight = 800;
constexpr qreal kTitleSpacing = 2.5;
constexpr qreal kTitleIndent = 12;
constexpr int kRuleHeight = 1;
constexpr qreal kShadowSigma = 6;
constexpr qreal kShadowDrop = 4;
constexpr qreal kShadowOpacity = 0.55;

// Uses the same corner radius as renderFrame(), so the shadow follows the frame's outline.
QPainterPath frameShape(const QRectF& box) {
    QPainterPath path;
    path.addRoundedRect(box, kCornerRadius, kCornerRadius);
    return path;
}

}  // namespace

EquipmentModule::EquipmentModule(const QString& title, QWidget* body, QWidget* parent)
    : QWidget(parent), m_title(title), m_body(body) {
    auto* layout = new QVBoxLayout(this);
    // The top margin is 30 + 1 + 12 = 43: the strip, the rule and the usual body margin.
    layout->setContentsMargins(kBodyMargin, kTitleStripHeight + kRuleHeight + kBodyMargin,
                               kBodyMargin, kBodyMargin);
    layout->setSpacing(0);
    // A null body is allowed and leaves an empty frame. Adding it to the layout makes it a child
    // of the module, which then owns it.
    if (m_body) layout->addWidget(m_body);
    // The panels' keys carry graphics effects, which Qt cannot nest inside one on the module,
    // so the module's shadow is a sibling underneath.
    new ShadowUnderlay(this,
                       GlowLayer{.color = kit::withOpacity(kit::kShadowBlack, kShadowOpacity),
                                 .sigma = kShadowSigma,
                                 .offset = {0, kShadowDrop}},
                       [](const QSizeF& size) { return frameShape(QRectF(QPointF(), size)); });
}

void EquipmentModule::setTitle(const QString& title) {
    if (title == m_title) return;
    m_title = title;
    // The title is part of the cached picture; without this the repaint could show the old one.
    m_look.invalidate();
    update();
}

void EquipmentModule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_look.paint(painter, QRectF(rect()), [this](QPainter& p) { renderFrame(p); });
}

void EquipmentModule::renderFrame(QPainter& painter) const {
    // A one-pixel pen is centred on its path, so moving the path in by half a pixel makes the
    // border cover whole pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(kit::rgba(kit::kFrameBorder), 1));
    painter.setBrush(kit::rgba(kit::kModuleFill));
    painter.drawRoundedRect(box, kCornerRadius, kCornerRadius);

    painter.setFont(DisplayFonts::monospace(kTitleSize, kTitleWeight, kTitleSpacing));
    painter.setPen(kit::rgba(kit::kAccentRed));
    painter.drawText(QRectF(kTitleIndent, 0, width() - 2 * kTitleIndent, kTitleStripHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, m_title);

    painter.setPen(Qt::NoPen);
    painter.setBrush(kit::rgba(kit::kFrameBorder));
    // Starts at 1 and ends one pixel short of the right edge, so the rule meets the side borders
    // without painting over them.
    painter.drawRect(QRectF(1, kTitleStripHeight, width() - 2, kRuleHeight));
}

}  // namespace velmora
