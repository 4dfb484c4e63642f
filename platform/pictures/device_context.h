#pragma once
// The one GDI device context both metafile players draw through: its state and save stack,
// the object table, pens, brushes, raster operations, background, clipping, paths, blits,
// regions, the mapping modes with window, viewport and world transform, and text. The players
// only decode records into calls on it, as GDI plays a metafile: the formats are two
// encodings of the same calls.

#include "platform/binary/reader.h"
#include "platform/graphics/graphic.h"
#include "platform/pictures/metafile_text.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTransform>
#include <cstdint>
#include <memory>
#include <optional>
#include <queue>
#include <span>
#include <variant>
#include <vector>

namespace gdi {

// Far outside any target; keeps Qt's rasteriser away from absurd coordinates.
inline constexpr double kCoordLimit = 1.0e6;

struct Pen {
    std::uint32_t style = 0; // PS_ style, end cap, join and type bits
    double width = 0; // logical
    std::uint32_t color = 0;
    bool cosmetic = false; // one pixel wide whatever the mapping
};
struct Brush {
    std::uint32_t style = 0; // BS_SOLID
    std::uint32_t color = 0xFFFFFF;
    std::uint32_t hatch = 0;
    QImage pattern;
    // A monochrome pattern (Indexed8, indices 0 and 1) draws its 0 pixels in the text colour and
    // its 1 pixels in the background colour of when it fills, as GDI does.
    bool monochrome = false;
};
struct Palette {
    std::vector<QRgb> colors;
};
struct Region {
    QRegion logical;
};
using Object = std::variant<std::monostate, Pen, Brush, wmf::TextFont, Palette, Region>;

struct DcState {
    Pen pen;
    Brush brush;
    wmf::TextFont font;
    std::shared_ptr<const Palette> palette;
    std::uint32_t textColor = 0;
    std::uint32_t bkColor = 0xFFFFFF;
    int bkMode = 2; // OPAQUE
    int textAlign = 0;
    int polyFillMode = 1; // ALTERNATE
    int rop2 = 13; // R2_COPYPEN
    int mapMode = 1; // MM_TEXT
    double charExtra = 0;
    bool clockwise = false; // arc direction
    QPointF winOrg, vpOrg;
    QSizeF winExt { 1, 1 }, vpExt { 1, 1 };
    QTransform world;
    QPointF pos; // current position, logical
    std::optional<QRegion> clip; // device pixels
};

// What differs between the formats' use of the one context.
struct DcRules {
    // The object table: a Windows metafile puts a new object in the lowest free slot; an
    // enhanced one names the slot, and slot 0 is the metafile itself.
    enum class Slots { LowestFree, Named } table = Slots::Named;
    // A Windows metafile's frame is its window, so the extents always scale the page; an
    // enhanced metafile keeps GDI's fixed modes (MM_TEXT, the metric ones counting upwards).
    enum class Pages { Extents, MapModes } pages = Pages::MapModes;
    double pixelsPerMillimetreX = 96 / 25.4, pixelsPerMillimetreY = 96 / 25.4;
};

class DeviceContext {
public:
    // Draws on `painter` inside `target`; `fit` takes the page's device units (the picture's
    // own pixels) to the target.
    DeviceContext(QPainter& painter, const QRect& target, const QTransform& fit,
        std::size_t objectSlots, const DcRules& rules);

    const DcState& State() const { return dc_; }
    const QRect& Target() const { return target_; }
    const QTransform& Fit() const { return fit_; }
    const QTransform& ToDevice() const { return xf_; }
    // Whether any call reached the painter.
    bool Drew() const { return drew_; }

    // --- state and mapping (device_context.cpp) ----------------------------------------
    void SaveDC();
    // n < 0 goes back |n| saves; n > 0 to the n-th save (1 the first); 0 does nothing.
    void RestoreDC(int n);
    void SetMapMode(int mode);
    void SetWindowOrg(QPointF org);
    void SetWindowExt(QSizeF ext);
    void SetViewportOrg(QPointF org);
    void SetViewportExt(QSizeF ext);
    void OffsetWindowOrg(QPointF by);
    void OffsetViewportOrg(QPointF by);
    // Multiplies the extent by num / den on each axis; `round` truncates to whole units.
    void ScaleWindowExt(double xNum, double xDen, double yNum, double yDen, bool round);
    void ScaleViewportExt(double xNum, double xDen, double yNum, double yDen, bool round);
    void SetWorldTransform(const QTransform& m);
    void ModifyWorldTransform(const QTransform& m, std::uint32_t mode);
    void SetBkColor(std::uint32_t c) { dc_.bkColor = c; }
    void SetTextColor(std::uint32_t c) { dc_.textColor = c; }
    void SetBkMode(int mode) { dc_.bkMode = mode; }
    void SetROP2(int rop2) { dc_.rop2 = rop2; }
    void SetPolyFillMode(int mode) { dc_.polyFillMode = mode; }
    void SetTextAlign(int align) { dc_.textAlign = align; }
    void SetTextCharExtra(double extra) { dc_.charExtra = extra; }
    void SetArcDirection(int direction);
    void MoveTo(QPointF logical);

    QPointF Map(QPointF logical) const; // to device pixels, within kCoordLimit
    // Map, with a point within a sixteenth of a pixel's edge put on it: the painter puts an
    // aliased line on the row its point lies in, so an outline a hair above the first row
    // (a frame a hundredth of a millimetre inside the drawing) lost that row, which GDI
    // draws. Lines and outlined boxes take their corners here.
    QPointF MapToPixel(QPointF logical) const;
    QRectF MapRect(QRectF logical) const; // the normalised device box of a logical box
    QColor Color(std::uint32_t colorRef) const; // through the selected palette

    // --- objects (device_context.cpp) --------------------------------------------------
    void CreateObject(Object obj); // Slots::LowestFree
    void CreateObject(std::uint32_t slot, Object obj); // Slots::Named
    void SelectObject(std::uint32_t index); // the stock objects too
    void DeleteObject(std::uint32_t index);
    void SelectPalette(std::uint32_t index);
    Object* ObjectAt(std::uint32_t index);
    const Brush* BrushAt(std::uint32_t index) const;
    const Region* RegionAt(std::uint32_t index) const;
    const std::vector<QRgb>* PaletteColors() const;

    // --- clipping (device_context.cpp) -------------------------------------------------
    QRegion DeviceRegion(const QRegion& logical) const;
    // A region of boxes in the page's device units (the picture's own pixels), on the target.
    QRegion FittedRegion(std::span<const QRectF> boxes) const;
    void SelectClipRgn(const std::optional<QRegion>& device); // nothing: no clipping
    void ExtSelectClipRgn(const QRegion& device, int mode);
    void IntersectClipRect(QRectF logical);
    void ExcludeClipRect(QRectF logical);
    void OffsetClipRgn(QPointF logical);

    // --- shapes, paths, regions, text (device_context_draw.cpp) -----------------------
    void LineTo(QPointF logical);
    void Polyline(std::span<const QPointF> logical);
    void Polygon(std::span<const QPointF> logical);
    void PolylineTo(std::span<const QPointF> logical);
    void PolyBezier(std::span<const QPointF> logical);
    void PolyBezierTo(std::span<const QPointF> logical);
    void PolyPolygon(std::span<const QPointF> logical, std::span<const std::uint32_t> counts);
    void PolyPolyline(std::span<const QPointF> logical, std::span<const std::uint32_t> counts);
    void PolyDraw(std::span<const QPointF> logical, std::span<const std::uint8_t> kinds);
    void Rectangle(QRectF logical);
    void Ellipse(QRectF logical);
    void RoundRect(QRectF logical, QSizeF corner);
    enum class ArcKind { Arc, ArcTo, Pie, Chord };
    void Arc(ArcKind kind, QRectF logical, QPointF start, QPointF end);
    void AngleArc(QPointF centre, double radius, double startDegrees, double sweepDegrees);
    void SetPixel(QPointF logical, std::uint32_t color);
    void BeginPath();
    void EndPath();
    void AbortPath();
    void CloseFigure();
    void FillPath();
    void StrokePath();
    void StrokeAndFillPath();
    void SelectClipPath(int mode);
    void FillRgn(const QRegion& device, const Brush& brush);
    void FrameRgn(const QRegion& device, const Brush& brush);
    void PaintRgn(const QRegion& device) { FillRgn(device, dc_.brush); }
    void InvertRgn(const QRegion& device);
    struct GradientVertex {
        QPointF logical;
        QColor color;
    };
    // Rectangles (mode 0 horizontal, 1 vertical) or triangles (2) between the vertices.
    void GradientFill(std::span<const GradientVertex> vertices,
        std::span<const std::uint32_t> indices, std::uint32_t mode);
    // `run.ref` and `run.dx` are logical, `run.box` device pixels.
    void TextOut(wmf::TextRun run);
    // A box of text options in logical units, as device pixels for a run.
    QRectF TextBox(QRectF logical) const { return MapRect(logical); }

    // --- blits (device_context_blit.cpp) -----------------------------------------------
    // Paints the logical box with the brush under a raster operation that reads no source.
    void PatBlt(QRectF logical, std::uint32_t rop);
    // Copies `source` (the bitmap's pixels; a negative side mirrors) into the logical box.
    void StretchBlt(
        const QImage& image, QRectF source, QRectF logical, std::uint32_t rop, double opacity = 1);

private:
    void UpdateTransform();
    double PageScale() const; // the page's length of a logical unit, for pen widths
    bool PenNull() const;
    bool Nop() const { return dc_.rop2 == 11; }
    double PenWidth() const;
    QPen MakePen() const;
    QBrush MakeBrush(const Brush& b) const;
    const QPen& CurrentPen();
    const QBrush& CurrentBrush();
    const QBrush& Background();
    Qt::FillRule FillRule() const;
    // Readies the painter for a drawing call: transform, pen and brush, background, raster
    // operation and clip.
    void Prepare(bool fill, bool stroke);
    void ApplyClip();
    void Combine(const QRegion& region, int mode);
    // The device box of a boxed shape under the current pen, when the page is not turned.
    std::optional<QRectF> ShapeBox(QRectF logical) const;
    // Strokes and fills a device path, or adds it to the open path.
    void DrawPath(const QPainterPath& device, bool fill, bool stroke);
    QPainterPath Figure(std::span<const QPointF> logical, bool close) const;
    QPolygonF MapPolygon(std::span<const QPointF> logical) const;
    QRegion PathRegion(const QPainterPath& device) const;

    QPainter& p_;
    QRect target_;
    QTransform base_; // the painter's own transform
    QTransform fit_;
    QTransform xf_; // logical to device
    DcRules rules_;
    DcState dc_;
    std::vector<DcState> saved_;
    std::vector<Object> objects_;
    // Slots from `unused_` on were never filled; freed ones below it wait in a heap, so a
    // full table under a stream of creates costs a look-up each instead of a scan.
    std::size_t unused_ = 0;
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> freed_;
    bool inPath_ = false;
    bool drew_ = false;
    QPainterPath path_; // device pixels
    wmf::TextFaces faces_;
    bool clipApplied_ = false;
    std::optional<QRegion> appliedClip_;
    // The tools the last records drew with, kept with what they were made from: most records
    // draw with the pen and brush of the one before, and making a QPen or QBrush allocates.
    struct MadePen {
        bool valid = false;
        Pen from;
        double width = 0;
        QRgb rgb = 0;
        QPen pen;
    } madePen_;
    struct MadeBrush {
        bool valid = false;
        std::uint32_t style = 0, hatch = 0;
        QRgb rgb = 0;
        qint64 pattern = 0; // cacheKey of the pattern image
        QRgb fore = 0, back = 0; // a monochrome pattern's colours
        QBrush brush;
    } madeBrush_, madeBackground_;
};

// The parts of object records both formats store alike.
using RecordReader = binary::BasicReader<EInvalidGraphic>;
// A LOGPALETTE: version, count, then the entries.
Palette ReadLogPalette(RecordReader& r);
// A LOGFONT's byte fields after its weight: italic, underline, strike-out, character set, the
// precisions and quality, pitch and family.
void ReadLogFontFlags(RecordReader& r, wmf::TextFont& f);

// A 1-bit DIB's pixels as indices 0 and 1 (Indexed8), whatever its colour table holds, for a
// brush that takes its colours when it fills. `bitsOffset` is where the bits start in `dib`
// (the table before them holding RGB values, palette indices or nothing); 0 when a table of
// two RGB entries follows the header. Throws EInvalidGraphic.
QImage MonochromePattern(std::span<const std::uint8_t> dib, std::size_t bitsOffset = 0);

// A device coordinate within a sixteenth of a pixel's edge put on it.
double SnapToPixel(double device);

// The part of a blit's source box that lies on its bitmap, and the part of the target it
// lands on; a mirrored copy is made of the kept part only. Nothing when no part is on it.
struct ClippedBlit {
    QImage image;
    QRectF source; // inside image
    QRectF target; // device pixels
};
std::optional<ClippedBlit> ClipBlit(
    const QImage& image, QRectF source, QRectF target, bool flipX, bool flipY);

} // namespace gdi
