#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "widgets/kit/ridi_fader_thumb_shape.h"

namespace velmora {
namespace {

QImage capImage(Qt::Orientation orientation) {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    RidiFaderThumbShape::paint(painter, QPointF(20, 20), orientation);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

TEST(RidiFaderThumbShape, ShadingRunsFromTheMinimumEndToTheMaximumEnd) {
    // Body 24 along x 16 across; its gradient runs from 0x44 at the minimum side through 0x55
    // to 0x33 at the maximum side. Sample 2.5 px inside each end, away from the grip lines.
    const QImage horizontal = capImage(Qt::Horizontal);
    const int minEnd = horizontal.pixelColor(10, 14).red();  // left
    const int maxEnd = horizontal.pixelColor(29, 14).red();  // right
    EXPECT_GT(minEnd, maxEnd + 10);
    EXPECT_NEAR(minEnd, 0x49, 3);
    EXPECT_EQ(horizontal.pixelColor(20, 5).alpha(), 0) << "16 across: nothing 15 px off-axis";

    // Turned a quarter: the minimum is at the bottom.
    const QImage vertical = capImage(Qt::Vertical);
    EXPECT_EQ(vertical.pixelColor(14, 29), horizontal.pixelColor(10, 14));
    EXPECT_EQ(vertical.pixelColor(14, 10), horizontal.pixelColor(29, 14));
    EXPECT_EQ(vertical.pixelColor(5, 20).alpha(), 0);
}

}  // namespace
}  // namespace velmora
