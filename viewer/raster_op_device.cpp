/*
 * Passes an outer painter's drawing on to a target painter that is only asked for plain
 * source-over drawing. Operations with a fixed result become recoloured shapes, fills or inverted
 * images. The others need two bitmaps, one begun white and one black, on which the whole picture
 * is played along; MatteOf compares the two to recover colour and transparency, and the affected
 * part goes to the target as an image. Without bitmaps such an operation is handed on undone and
 * only noted, so that the caller can draw again with them. Settings are copied from the outer
 * painter just before each primitive, while clips are passed on as they change.
 */
#include "viewer/raster_op_device.h"

#include "viewer/vector_device_metric.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTextItem>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace {

bool rop_IsRasterOp(QPainter::CompositionMode mode)
{
    // Qt numbers the raster operations after all its blending modes, this one first, so a single
    // comparison tells them apart.
    return mode >= QPainter::RasterOp_SourceOrDestination;
}

// The painter's tools and settings made the same as the outer one's; the painters compare
// before they change anything, so only real changes are passed on.
void rop_Sync(QPainter& p, const QPainter& outer)
{
    // The combined transform includes any window and viewport mapping of the outer painter, which
    // the receiving painter does not have itself.
    if (p.transform() != outer.combinedTransform())
        p.setTransform(outer.combinedTransform());
    if (p.pen() != outer.pen())
        p.setPen(outer.pen());
    if (p.brush() != outer.brush())
        p.setBrush(outer.brush());
    if (p.brushOrigin() != outer.brushOrigin())
        p.setBrushOrigin(outer.brushOrigin());
    if (p.font() != outer.font())
        p.setFont(outer.font());
    if (p.background() != outer.background())
        p.setBackground(outer.background());
    if (p.backgroundMode() != outer.backgroundMode())
        p.setBackgroundMode(outer.backgroundMode());
    if (p.opacity() != outer.opacity())
        p.setOpacity(outer.opacity());
    // setRenderHints touches only the hints it is given, so one call clears what the outer painter
    // lacks and the next sets what it has. With antialiasing wanted and only lossless images set,
    // the first drops lossless and the second adds antialiasing.
    if (p.renderHints() != outer.renderHints()) {
        p.setRenderHints(~outer.renderHints(), false);
        p.setRenderHints(outer.renderHints(), true);
    }
}

// A colour and pattern brush, the only kind whose pixels an operation's colour can replace.
bool rop_Recolourable(const QBrush& brush)
{
    // Gradients and textures have higher style values than these and take their pixels from
    // elsewhere than the brush's colour.
    return brush.style() >= Qt::NoBrush && brush.style() <= Qt::DiagCrossPattern;
}

} // namespace

// The engine the outer painter draws on. It declares every feature, raster operations too,
// so the painter hands over each primitive with its logical coordinates and its operation.
class RasterOpEngine : public QPaintEngine {
public:
    RasterOpEngine(RasterOpDevice& device, QPainter& target, bool bitmaps)
        : QPaintEngine(QPaintEngine::AllFeatures)
        , device_(device)
        , target_(target)
    {
        // The images then stay null, begin() makes no painters for them, and the loops over
        // bitmaps_ find nothing to draw on.
        if (!bitmaps)
            return;
        const QSize size = device_.size_;
        for (std::size_t i = 0; i < kBackgrounds.size(); ++i) {
            // The images hold no alpha of their own; it is worked out from how the two differ.
            // They are filled once, here, and then gather the whole drawing.
            images_[i] = QImage(size, QImage::Format_RGB32);
            images_[i].fill(kBackgrounds[i]);
        }
    }

    bool begin(QPaintDevice*) override
    {
        if (!images_[0].isNull())
            for (std::size_t i = 0; i < kBackgrounds.size(); ++i)
                bitmaps_[i] = std::make_unique<QPainter>(&images_[i]);
        return true;
    }
    bool end() override
    {
        // Ends the painters but keeps the images.
        for (auto& p : bitmaps_)
            p.reset();
        return true;
    }

    // A clip is handed on as the painter was given it, with the transform it was given under.
    void updateState(const QPaintEngineState& state) override
    {
        const QPaintEngine::DirtyFlags dirty = state.state();
        if (dirty & (QPaintEngine::DirtyClipRegion | QPaintEngine::DirtyClipPath)) {
            // When both kinds of clip are marked as changed, the region is the one used.
            const bool region = dirty & QPaintEngine::DirtyClipRegion;
            const QRegion clipRegion = region ? state.clipRegion() : QRegion();
            const QPainterPath clipPath = region ? QPainterPath() : state.clipPath();
            // The clip operation combines with the clip a painter already has, so the target and
            // the bitmaps must all receive every change to stay alike.
            Each([&](QPainter& p) {
                p.setTransform(state.transform());
                if (region)
                    p.setClipRegion(clipRegion, state.clipOperation());
                else
                    p.setClipPath(clipPath, state.clipOperation());
            });
        }
        // Comes after the clip itself because setting a clip also switches clipping on, which
        // would undo a disabled state set earlier.
        if (dirty & QPaintEngine::DirtyClipEnabled)
            Each([&](QPainter& p) { p.setClipping(state.isClipEnabled()); });
    }

    void drawPath(const QPainterPath& path) override
    {
        // The second function is called only if the operation needs the covered box, so ordinary
        // paths are not stroked just to be measured.
        Draw([&](QPainter& p) { p.drawPath(path); }, [&] { return Stroked(path); });
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        Draw(
            [&](QPainter& p) {
                // A polyline is open and unfilled. The convex mode falls to the odd-even rule,
                // which fills a convex shape just as the winding rule does.
                if (mode == PolylineMode)
                    p.drawPolyline(points, count);
                else
                    p.drawPolygon(
                        points, count, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
            },
            [&] {
                QPainterPath path;
                path.addPolygon(QPolygonF(QList<QPointF>(points, points + count)));
                return Stroked(path);
            });
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
    {
        const std::vector<QPointF> f(points, points + count);
        drawPolygon(f.data(), count, mode);
    }
    // Rectangles stay rectangles, which the bitmaps fill as the PNG's own fills do.
    void drawRects(const QRectF* rects, int count) override
    {
        Draw([&](QPainter& p) { p.drawRects(rects, count); },
            [&] {
                QPainterPath path;
                for (int i = 0; i < count; ++i)
                    path.addRect(rects[i]);
                return Stroked(path);
            });
    }
    void drawRects(const QRect* rects, int count) override
    {
        Draw([&](QPainter& p) { p.drawRects(rects, count); },
            [&] {
                QPainterPath path;
                for (int i = 0; i < count; ++i)
                    path.addRect(QRectF(rects[i]));
                return Stroked(path);
            });
    }
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override
    {
        // Going through images keeps the handling of each operation in one place.
        drawImage(r, pm.toImage(), sr, Qt::AutoColor);
    }
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr,
        Qt::ImageConversionFlags flags) override
    {
        const QPainter* outer = painter();
        // The pen and brush play no part in an image, so Draw's recolouring cannot serve here and
        // the fixed-result operations are handled one by one.
        const QPainter::CompositionMode mode = outer->compositionMode();
        const auto draw = [&](QPainter& p) { p.drawImage(r, image, sr, flags); };
        if (mode == QPainter::RasterOp_NotSource) {
            // The bitmaps get the real operation even where the target gets an equivalent, since a
            // later operation may depend on the pixels left here.
            OnBitmaps(draw);
            // Copied inverted.
            const QRect kept = sr.toAlignedRect();
            // Only the used part is copied, with its edges rounded outwards, and the source
            // rectangle is moved to match. A source from x 2.5 to 6.5 copies columns 2 to 6 and
            // then starts at 0.5 within the copy.
            QImage inverted = image.copy(kept);
            inverted.invertPixels();
            Sync(target_, false);
            target_.drawImage(r, inverted, sr.translated(-QPointF(kept.topLeft())));
            return;
        }
        if (mode == QPainter::RasterOp_ClearDestination
            || mode == QPainter::RasterOp_SetDestination) {
            OnBitmaps(draw);
            // The one colour the operation leaves.
            Sync(target_, false);
            target_.fillRect(
                r, mode == QPainter::RasterOp_ClearDestination ? Qt::black : Qt::white);
            return;
        }
        if (!rop_IsRasterOp(mode)) {
            OnBitmaps(draw);
            Sync(target_, false);
            draw(target_);
            return;
        }
        Covered(outer->combinedTransform().mapRect(r), draw);
    }
    void drawTiledPixmap(const QRectF& r, const QPixmap& pm, const QPointF& s) override
    {
        Draw([&](QPainter& p) { p.drawTiledPixmap(r, pm, s); },
            [&] { return painter()->combinedTransform().mapRect(r); });
    }
    void drawTextItem(const QPointF& at, const QTextItem& ti) override
    {
        // The outer painter has drawn the text's background and its lines already: they are
        // not drawn again.
        QFont font = ti.font();
        // The item carries its own font, lines included, so with lines the text is drawn anew in a
        // font without them; otherwise the item can go on unchanged.
        const bool lines = font.underline() || font.strikeOut() || font.overline();
        font.setUnderline(false);
        font.setStrikeOut(false);
        font.setOverline(false);
        const QString text = ti.text();
        Draw(
            [&](QPainter& p) {
                const Qt::BGMode mode = p.backgroundMode();
                p.setBackgroundMode(Qt::TransparentMode);
                if (lines) {
                    // This font need not be put back: the next Sync compares fonts and sets the
                    // outer one again.
                    p.setFont(font);
                    p.drawText(at, text);
                } else {
                    p.drawTextItem(at, ti);
                }
                p.setBackgroundMode(mode);
            },
            [&] {
                const QFontMetricsF metrics(font);
                const QRectF box = metrics.boundingRect(text).translated(at);
                // Leaves room for glyphs that reach outside their measured box: a font 20 high
                // gets 10 more on every side.
                const double margin = metrics.height() / 2;
                return painter()->combinedTransform().mapRect(
                    box.adjusted(-margin, -margin, margin, margin));
            });
    }

    Type type() const override { return QPaintEngine::User; }

    bool NeededBitmaps() const { return neededBitmaps_; }

private:
    // The order matters: index 0 is passed to MatteOf as the white image and index 1 as the black
    // one.
    static constexpr std::array<QRgb, 2> kBackgrounds = { 0xFFFFFFFFu, 0xFF000000u };

    template <class F> void Each(F f)
    {
        f(target_);
        for (auto& p : bitmaps_)
            if (p)
                f(*p);
    }

    // Draws on the bitmaps with the outer painter's operation.
    template <class DrawOn> void OnBitmaps(DrawOn draw)
    {
        for (auto& p : bitmaps_) {
            if (!p)
                continue;
            Sync(*p, true);
            draw(*p);
        }
    }

    // Bitmaps are synced with the operation, the target always without it. This also wipes out
    // colours that Recolour left on the target for the previous shape.
    void Sync(QPainter& p, bool withOperation)
    {
        const QPainter& outer = *painter();
        rop_Sync(p, outer);
        const QPainter::CompositionMode mode
            = withOperation ? outer.compositionMode() : QPainter::CompositionMode_SourceOver;
        if (p.compositionMode() != mode)
            p.setCompositionMode(mode);
    }

    // The device box a path covers under the painter's pen.
    QRectF Stroked(const QPainterPath& path) const
    {
        const QPainter& outer = *painter();
        const QTransform& m = outer.combinedTransform();
        const QPen& pen = outer.pen();
        if (pen.style() == Qt::NoPen)
            return m.map(path).boundingRect();
        QPainterPathStroker stroker(pen);
        // A cosmetic pen keeps its width in device pixels whatever the transform, so the path is
        // mapped first and stroked afterwards.
        if (pen.isCosmetic()) {
            stroker.setWidth(std::max(1.0, pen.widthF()));
            return stroker.createStroke(m.map(path)).boundingRect() | m.map(path).boundingRect();
        }
        // Any other pen scales with the drawing, so it is stroked before mapping: a width of 3
        // under a scale of 2 covers 6 pixels. The lower limit keeps the width above zero.
        stroker.setWidth(std::max(pen.widthF(), 1e-3));
        return m.map(stroker.createStroke(path)).boundingRect() | m.map(path).boundingRect();
    }

    // Draws on the bitmaps with the operation, and on the target as the operation's plain
    // equivalent or as the part of the bitmaps the drawing covers.
    template <class DrawOn, class Bounds> void Draw(DrawOn draw, Bounds bounds)
    {
        const QPainter::CompositionMode mode = painter()->compositionMode();
        if (rop_IsRasterOp(mode) && !Plain(mode)) {
            Covered(bounds(), draw);
            return;
        }
        OnBitmaps(draw);
        if (mode == QPainter::CompositionMode_Destination)
            return; // draws nothing
        Sync(target_, false);
        // Must follow Sync, which would put the outer painter's colours back.
        if (rop_IsRasterOp(mode))
            Recolour(mode);
        draw(target_);
    }

    // All black, all white, or the pen's and brush's inverse: the same colours from any
    // destination, so a shape in them. Patterns with an opaque background are not, their
    // background being drawn in its own colour.
    bool Plain(QPainter::CompositionMode mode) const
    {
        if (mode != QPainter::RasterOp_ClearDestination && mode != QPainter::RasterOp_SetDestination
            && mode != QPainter::RasterOp_NotSource)
            return false;
        const QPainter& outer = *painter();
        const QBrush& brush = outer.brush();
        // Styles up to SolidPattern leave no gaps for a background colour to show in, so the
        // background mode matters only for the patterns after them.
        return rop_Recolourable(outer.pen().brush()) && rop_Recolourable(brush)
            && (brush.style() <= Qt::SolidPattern || outer.backgroundMode() == Qt::TransparentMode);
    }

    // The target's pen and brush in the colours a plain operation leaves.
    void Recolour(QPainter::CompositionMode mode)
    {
        const auto recolour = [mode](QColor c) {
            if (mode == QPainter::RasterOp_ClearDestination)
                return QColor(Qt::black);
            if (mode == QPainter::RasterOp_SetDestination)
                return QColor(Qt::white);
            // Only the inverting operation is left, as Plain admits just three. Alpha is kept:
            // (255, 0, 51) becomes (0, 255, 204).
            return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue(), c.alpha());
        };
        QPen pen = target_.pen();
        pen.setColor(recolour(pen.color()));
        target_.setPen(pen);
        QBrush brush = target_.brush();
        brush.setColor(recolour(brush.color()));
        target_.setBrush(brush);
    }

    // Draws on the bitmaps, and on the target the part of them inside `box` (device pixels)
    // as an image. An image cannot take away what is under it: where the operation leaves
    // the picture less than opaque over something already shown (white and black inverted,
    // then put back), its pixels are shown as on white.
    template <class DrawOn> void Covered(const QRectF& box, DrawOn draw)
    {
        // Set even without bitmaps, since this is how the caller learns that a second drawing is
        // needed.
        neededBitmaps_ = true;
        if (!bitmaps_[0]) {
            Sync(target_, false);
            draw(target_);
            return;
        }
        // The extra pixel takes in soft edges, and the cut to the picture keeps the box inside the
        // images. A box from 10.2 to 19.7 covers pixels 10 to 19 and is widened to 9 to 20.
        QRect covered
            = box.toAlignedRect().adjusted(-1, -1, 1, 1) & QRect(QPoint(0, 0), device_.size_);
        // One bitmap painter can speak for all, as they share their clips. Its clip box is in its
        // own logical coordinates and so is mapped by its own transform, which may not match the
        // outer one until OnBitmaps syncs it.
        QPainter& shown = *bitmaps_[0];
        if (shown.hasClipping())
            covered &= shown.transform().mapRect(shown.clipBoundingRect()).toAlignedRect();
        // Has to be taken before OnBitmaps changes the pixels; it tells where something was
        // already shown.
        const QImage before
            = covered.isEmpty() ? QImage() : MatteOf(images_[0], images_[1], covered);
        OnBitmaps(draw);
        if (covered.isEmpty())
            return;
        QImage part = MatteOf(images_[0], images_[1], covered);
        for (int y = 0; y < part.height(); ++y) {
            const auto* under = reinterpret_cast<const QRgb*>(before.constScanLine(y));
            auto* px = reinterpret_cast<QRgb*>(part.scanLine(y));
            for (int x = 0; x < part.width(); ++x) {
                const int a = qAlpha(px[x]);
                // Opaque pixels hide what is under them, and where nothing was shown there is
                // nothing to hide, so both keep their alpha.
                if (a == 255 || qAlpha(under[x]) == 0)
                    continue;
                // Blends the colour over white, with 127 added to round to nearest: 100 at alpha
                // 128 gives 45312 / 255, so 177.
                const auto onWhite = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
                px[x] = qRgb(onWhite(qRed(px[x])), onWhite(qGreen(px[x])), onWhite(qBlue(px[x])));
            }
        }
        Sync(target_, false);
        const QTransform transform = target_.transform();
        const qreal opacity = target_.opacity();
        // The part is already in device pixels with the opacity worked in; applying either again
        // would move or fade it twice.
        target_.setTransform(QTransform());
        target_.setOpacity(1);
        target_.drawImage(covered.topLeft(), part);
        target_.setTransform(transform);
        target_.setOpacity(opacity);
    }

    RasterOpDevice& device_;
    QPainter& target_;
    std::array<QImage, 2> images_; // on white, on black; null without bitmaps
    // Declared after images_ so that the painters are destroyed before the images they paint on.
    std::array<std::unique_ptr<QPainter>, 2> bitmaps_;
    bool neededBitmaps_ = false;
};

// The engine reads size_ through the reference it is given, so size_ must be set before engine_ is
// made. It also keeps a reference to the target, which has to outlive the device.
RasterOpDevice::RasterOpDevice(QPainter& target, QSize size, bool bitmaps)
    : size_(size)
    , engine_(std::make_unique<RasterOpEngine>(*this, target, bitmaps))
{
}

// Defined here, where RasterOpEngine is a complete type, as deleting the engine requires.
RasterOpDevice::~RasterOpDevice() = default;

QPaintEngine* RasterOpDevice::paintEngine() const
{
    return engine_.get();
}

bool RasterOpDevice::NeededBitmaps() const
{
    // Never reset, so it speaks for everything drawn on the device so far.
    return engine_->NeededBitmaps();
}

int RasterOpDevice::metric(PaintDeviceMetric metric) const
{
    return VectorDeviceMetric(metric, size_);
}

// On black a pixel shows its colour times its alpha, and on white the same plus whatever the alpha
// lets through, so the difference is the transparency. Both images must be of one size with 32-bit
// pixels; the box is cut to them and the result starts at its corner.
QImage MatteOf(const QImage& onWhite, const QImage& onBlack, QRect box)
{
    box &= onWhite.rect();
    QImage out(box.size(), QImage::Format_ARGB32);
    for (int y = 0; y < box.height(); ++y) {
        const auto* w
            = reinterpret_cast<const QRgb*>(onWhite.constScanLine(box.top() + y)) + box.left();
        const auto* b
            = reinterpret_cast<const QRgb*>(onBlack.constScanLine(box.top() + y)) + box.left();
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < box.width(); ++x) {
            const int dr = qRed(w[x]) - qRed(b[x]);
            const int dg = qGreen(w[x]) - qGreen(b[x]);
            const int db = qBlue(w[x]) - qBlue(b[x]);
            // Blending cannot make a pixel darker on white than on black, but inverting the
            // background does: 0 on white, 255 on black. No alpha expresses that, so the white
            // image's pixel is taken as opaque.
            if (dr < 0 || dg < 0 || db < 0) {
                o[x] = w[x] | 0xFF000000u;
                continue;
            }
            // Equal pixels give 255, opaque, and an untouched one gives 255 - 255 = 0. If the
            // channels disagree, the largest difference decides.
            const int alpha = 255 - std::max({ dr, dg, db });
            // Handled apart because unmix divides by alpha.
            if (alpha == 0) {
                o[x] = 0;
                continue;
            }
            // Divides the alpha out again, rounding to nearest: 128 on black and 255 on white give
            // alpha 128 and a channel of 255. The limit is needed when another channel set a lower
            // alpha: 140 at alpha 128 would give 279.
            const auto unmix
                = [alpha](int c) { return std::min(255, (c * 255 + alpha / 2) / alpha); };
            o[x] = qRgba(unmix(qRed(b[x])), unmix(qGreen(b[x])), unmix(qBlue(b[x])), alpha);
        }
    }
    return out;
}
