#pragma once

#include <QGraphicsEffect>
#include <QImage>
#include <QPainterPath>
#include <vector>

#include "widgets/kit/soft_shadow.h"

namespace velmora {

// Paints soft layers behind (and spilling outside) the widget it is set on, then the widget
// itself, so shadows and glows are not clipped to the widget's rectangle. The blurred images
// are cached and rebuilt only when a layer's colour or geometry, the shape or the pixel ratio
// changes: ordinary repaints and look transitions (layer strengths) only draw images. UI thread.
class GlowEffect : public QGraphicsEffect {
    Q_OBJECT
  public:
    explicit GlowEffect(QObject* parent = nullptr);

    // The layers are cut from `shape` (widget coordinates).
    void setShape(const QPainterPath& shape);
    // The layers are cut from whatever the widget paints (text, for instance); the owner calls
    // invalidateGlow() when that content changes. Spread is ignored in this mode.
    void useSourceAlpha();
    void invalidateGlow();

    void setLayers(std::vector<GlowLayer> layers);
    const std::vector<GlowLayer>& layers() const { return m_layers; }
    // Changes only the strengths, in layer order; cheap enough for every animation frame.
    void setStrengths(std::initializer_list<qreal> strengths);

    // How often a blurred layer image has been built (diagnostics and tests).
    int glowRenderCount() const { return m_renderCount; }

    QRectF boundingRectFor(const QRectF& rect) const override;

  protected:
    void draw(QPainter* painter) override;

  private:
    struct CachedLayer {
        QRgb color = 0;
        qreal sigma = -1;
        qreal spread = 0;
        QPointF offset;
        quint64 generation = 0;
        qreal pixelRatio = 0;
        QSizeF sourceSize;
        QImage image;
        QPointF topLeft;
    };

    qreal margin() const;
    void renderLayer(const GlowLayer& layer, CachedLayer& cached, qreal pixelRatio);
    QImage renderFromSource(const GlowLayer& layer, QPointF* topLeft);

    std::vector<GlowLayer> m_layers;
    std::vector<CachedLayer> m_cache;
    QPainterPath m_shape;
    bool m_sourceAlpha = false;
    quint64 m_generation = 1;
    int m_renderCount = 0;
};

}  // namespace velmora
