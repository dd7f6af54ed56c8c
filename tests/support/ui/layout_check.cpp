/*
 * Finds layout faults in a live widget tree by comparing rectangles. The walk starts at the root
 * and goes down depth first, adding to one shared report. At each widget it paints that widget
 * alone onto a recording device, compares the captured text boxes with the widget and its
 * children, then compares the children with their parent and with each other. Stacked layers and
 * scrolled content are excused from some of these comparisons, but their own insides are still
 * walked.
 */
#include "support/ui/layout_check.h"

#include "widgets/kit/stacked_layer.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QFontMetricsF>
#include <QGraphicsEffect>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QScrollArea>
#include <QTextItem>
#include <QWidget>
#include <vector>

namespace velmora::test {
namespace {

struct DrawnText {
    QString text;
    QRectF box;  // in the painted widget's coordinates
};

// Keeps where each text item lands; everything else is dropped.
class TextRecorder : public QPaintEngine {
  public:
    // Claiming every feature keeps QPainter from emulating missing ones, so text arrives here as
    // text items with the transform reported separately.
    TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}

    std::vector<DrawnText> texts;
    // Overwritten by RecordingDevice with the resolution of the widget being painted.
    int dpi = 96;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& changed) override {
        // Text positions arrive untransformed, so the latest transform is kept to map them later.
        if (changed.state() & QPaintEngine::DirtyTransform) m_transform = changed.transform();
    }
    void drawTextItem(const QPointF& origin, const QTextItem& item) override {
        const QString text = item.text();
        // Blank text leaves no ink that could be cut.
        if (text.trimmed().isEmpty()) return;
        // The ink, as the font lays it out, and at least the advance the text takes on its line.
        const QRectF ink = QFontMetricsF(item.font()).tightBoundingRect(text);
        // Ink may reach past the advance on either side. With an advance of 50 and ink from -1 to
        // 52, the box runs from -1 to 52, 53 wide. Vertically only the ink counts, so empty space
        // above the letters is never reported.
        const qreal left = std::min<qreal>(0, ink.left());
        const qreal right = std::max<qreal>(item.width(), ink.right());
        const QRectF box(origin.x() + left, origin.y() + ink.top(), right - left, ink.height());
        // For rotated text this is the upright rectangle around the turned box.
        texts.push_back({text, m_transform.mapRect(box)});
    }
    // The empty overrides from here on matter: the base class would break some shapes down into
    // other drawing calls or warn about them.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
    }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawRects(const QRect*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}

  private:
    QTransform m_transform;
};

class RecordingDevice : public QPaintDevice {
  public:
    // The size and resolution come from the widget, so its fonts are laid out here at the size
    // they have on screen.
    RecordingDevice(QSize size, int dpi) : m_size(size) { m_engine.dpi = dpi; }
    QPaintEngine* paintEngine() const override { return &m_engine; }
    std::vector<DrawnText>& texts() { return m_engine.texts; }

  protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return m_size.width();
            case PdmHeight:
                return m_size.height();
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return m_engine.dpi;
            case PdmDepth:
                return 32;
            case PdmNumColors:
                return 0x7fffffff;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                // Qt reads the ratio as a scaled integer; the bare scale factor means 1.0, which
                // keeps boxes in the widget's logical pixels.
                return static_cast<int>(devicePixelRatioFScale());
            case PdmWidthMM:
                // An inch is 25.4 mm, kept in integers as 254 / 10: 1280 pixels at 96 dpi give 338
                // mm.
                return m_size.width() * 254 / (10 * m_engine.dpi);
            case PdmHeightMM:
                return m_size.height() * 254 / (10 * m_engine.dpi);
            default:
                return 0;
        }
    }

  private:
    QSize m_size;
    // Mutable because paintEngine() is const but must hand out an engine that can be written to.
    mutable TextRecorder m_engine;
};

QString nameOf(const QWidget& widget) {
    QString name = QString::fromLatin1(widget.metaObject()->className());
    if (!widget.objectName().isEmpty()) name += QLatin1Char('#') + widget.objectName();
    return name;
}

// Climbs from the widget and puts each parent's name in front, stopping once the root is included.
// The root's own path is just its name.
QString pathOf(const QWidget& widget, const QWidget& root) {
    QString path = nameOf(widget);
    for (const QWidget* up = widget.parentWidget(); up && &widget != &root;
         up = up->parentWidget()) {
        path = nameOf(*up) + QLatin1Char('/') + path;
        if (up == &root) break;
    }
    return path;
}

QString rectText(const QRectF& rect) {
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x(), 0, 'f', 1)
        .arg(rect.y(), 0, 'f', 1)
        .arg(rect.width(), 0, 'f', 1)
        .arg(rect.height(), 0, 'f', 1);
}

// Direct children only; dialogs and other windows are skipped because their geometry is not in the
// parent's coordinates.
std::vector<QWidget*> visibleChildren(const QWidget& parent) {
    std::vector<QWidget*> children;
    for (QObject* object : parent.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !child->isWindow() && child->isVisible()) children.push_back(child);
    }
    return children;
}

// A widget that never had the property set yields false.
bool stacked(const QWidget& widget) {
    return widget.property(kStackedLayerProperty).toBool();
}

// A scroll area's content is meant to be larger than the view that shows part of it.
bool scrolledContent(const QWidget& widget) {
    // The content sits two levels below its scroll area, with the viewport in between, so both
    // links are checked.
    const QWidget* view = widget.parentWidget();
    const auto* area = view ? qobject_cast<const QScrollArea*>(view->parentWidget()) : nullptr;
    return area && area->viewport() == view && area->widget() == &widget;
}

// Returns the texts this widget paints itself, in its own coordinates.
std::vector<DrawnText> textsDrawnBy(QWidget& widget) {
    RecordingDevice device(widget.size(), widget.logicalDpiY());
    // An effect paints its widget into a pixmap of its own; switched off, the widget paints here.
    QGraphicsEffect* effect = widget.graphicsEffect();
    const bool effectOn = effect && effect->isEnabled();
    if (effectOn) effect->setEnabled(false);
    // Empty render flags leave out DrawChildren; each child is painted in its own turn, so no text
    // is counted twice or blamed on a parent.
    widget.render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
    // Only an effect that was on is switched back on.
    if (effectOn) effect->setEnabled(true);
    return std::move(device.texts());
}

// Sorts each drawn text into the report. A text that leaves the widget is reported once and skips
// the comparison with the children.
void checkTexts(QWidget& widget, const QWidget& root, const std::vector<QWidget*>& children,
                LayoutReport& report) {
    // Half a pixel either way is antialiasing, not a cut.
    const QRectF inside = QRectF(widget.rect()).adjusted(-0.5, -0.5, 0.5, 0.5);
    for (const DrawnText& drawn : textsDrawnBy(widget)) {
        ++report.textsChecked;
        const QString where = pathOf(widget, root) + QStringLiteral(" \"") + drawn.text + '"';
        // U+2026 is the ellipsis. Such a text is noted and still checked for fit, since even a
        // shortened text can be too wide.
        if (drawn.text.contains(QChar(0x2026))) report.elided.append(where);
        if (!inside.contains(drawn.box) && qobject_cast<const QLineEdit*>(&widget)) {
            // A one-line field scrolls a text longer than itself, as typing goes on.
            report.elided.append(where + QStringLiteral(" (scrolled)"));
            continue;
        }
        if (!inside.contains(drawn.box)) {
            report.textsNotFitting.append(where + QStringLiteral(" needs ") + rectText(drawn.box) +
                                          QStringLiteral(" in ") + rectText(widget.rect()));
            continue;
        }
        // Children are painted over their parent, so a child lying on the text would hide it.
        for (const QWidget* child : children) {
            const QRectF shared = QRectF(child->geometry()).intersected(drawn.box);
            // The overlap must exceed half a pixel both ways: a text ending at 50.3 beside a child
            // starting at 50 shares 0.3 and passes.
            if (shared.width() > 0.5 && shared.height() > 0.5 && !stacked(*child)) {
                report.textsNotFitting.append(where + QStringLiteral(" runs under ") +
                                              nameOf(*child));
                // One covering child is enough; the text is not listed again for others.
                break;
            }
        }
    }
}

void checkTree(QWidget& widget, const QWidget& root, LayoutReport& report) {
    ++report.widgetsChecked;
    const std::vector<QWidget*> children = visibleChildren(widget);
    checkTexts(widget, root, children, report);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const QWidget& child = *children[i];
        // Child geometry is in the parent's coordinates, so it compares directly with the parent's
        // rect. A child that exactly fills its parent passes.
        if (!stacked(child) && !scrolledContent(child) && !widget.rect().contains(child.geometry()))
            report.clipped.append(pathOf(child, root) + QStringLiteral(" at ") +
                                  rectText(child.geometry()) + QStringLiteral(" in ") +
                                  rectText(widget.rect()));
        // Starting at i + 1 looks at each pair of siblings once.
        for (std::size_t j = i + 1; j < children.size(); ++j) {
            const QWidget& other = *children[j];
            if (stacked(child) || stacked(other)) continue;
            // Neighbours that only touch do not intersect: 100 pixels from x = 0 cover 0 to 99,
            // clear of one starting at 100.
            if (child.geometry().intersects(other.geometry()))
                report.overlapping.append(pathOf(child, root) + QStringLiteral(" ") +
                                          rectText(child.geometry()) + QStringLiteral(" and ") +
                                          nameOf(other) + QStringLiteral(" ") +
                                          rectText(other.geometry()));
        }
    }
    // Stacked and scrolled children are walked too; they were excused only from the checks above.
    for (QWidget* child : children) checkTree(*child, root, report);
}

}  // namespace

// Gives a line of counts, then one line per finding. Elided texts are listed although whole()
// ignores them.
QString LayoutReport::describe() const {
    QString text = QStringLiteral(
                       "%1 widgets, %2 texts; %3 clipped, %4 overlapping, %5 texts not "
                       "fitting, %6 elided")
                       .arg(widgetsChecked)
                       .arg(textsChecked)
                       .arg(clipped.size())
                       .arg(overlapping.size())
                       .arg(textsNotFitting.size())
                       .arg(elided.size());
    for (const auto& [title, entries] :
         {std::pair{"clipped", &clipped}, std::pair{"overlapping", &overlapping},
          std::pair{"text not fitting", &textsNotFitting}, std::pair{"elided", &elided}}) {
        for (const QString& entry : *entries)
            text += QStringLiteral("\n  ") + QLatin1String(title) + QStringLiteral(": ") + entry;
    }
    return text;
}

// The root is passed both as the starting widget and as the end of every path. Its own place in a
// parent is not checked.
LayoutReport checkLayout(QWidget& root) {
    LayoutReport report;
    checkTree(root, root, report);
    return report;
}

// Without the variable nothing is grabbed; a picture of the same name is replaced.
void keepScreenshot(QWidget& widget, const QString& name) {
    const QString folder = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace velmora::test
