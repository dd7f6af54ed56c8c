/*
 * Fills the whole widget with one framed box in the kit's well colour, border colour and key
 * radius; child controls appear on top.
 */
#include "widgets/kit/well_frame.h"

#include <QPainter>

#include "widgets/kit/framed_box.h"
#include "widgets/kit/kit_style.h"

namespace velmora {

WellFrame::WellFrame(QWidget* parent) : QWidget(parent) {}

void WellFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    kit::paintFramedBox(painter, rect(), kit::rgba(kit::kKeyWell), kit::rgba(kit::kFrameBorder),
                        kit::kKeyRadius);
}

}  // namespace velmora
