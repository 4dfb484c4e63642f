#pragma once
// The objects of the EMF+ object table: brushes, pens, paths, regions, images, fonts and
// string formats, decoded from their records into what the painter draws with. Paths and
// regions are in world units, as the records that use them are.

#include "platform/pictures/emfplus_records.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QString>
#include <QTransform>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

class TEnhMetafile;
class TMetafile;

namespace emfplus {

// 0xAARRGGBB, as the records store colours.
QColor Argb(std::uint32_t argb);

// A brush. Gradients keep their geometry in world units; what they fill decides the rest.
struct Brush {
    enum Kind { Solid, Hatch, Texture, LinearGradient, PathGradient } kind = Solid;
    QColor color = Qt::black; // solid; hatch foreground
    QColor back = Qt::white; // hatch background
    Qt::BrushStyle hatch = Qt::HorPattern;
    QImage texture;
    QTransform transform; // brush space to world
    QRectF rect; // linear gradient: from the left edge to the right
    QGradientStops stops;
    QPainterPath boundary; // path gradient
    QPointF center;
    int wrap = 0;
};

struct Pen {
    double width = 1; // in `unit`
    int unit = 0;
    Qt::PenStyle style = Qt::SolidLine;
    QList<qreal> dashes; // in widths
    double dashOffset = 0;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    double miterLimit = 10;
    Brush brush;
};

struct Image {
    QImage bitmap;
    // A metafile image: its own bytes, played when drawn.
    std::shared_ptr<const TEnhMetafile> emf;
    std::shared_ptr<const TMetafile> wmf;
    QSizeF size() const; // in the pixels a source box counts
};

struct Font {
    double emSize = 12;
    int unit = 3; // UnitPoint
    bool bold = false, italic = false, underline = false, strikeOut = false;
    QString family;
};

struct StringFormat {
    std::uint32_t flags = 0;
    int align = 0; // 0 near, 1 centre, 2 far
    int lineAlign = 0;
};

// A region: the area a tree of rectangles and paths combines to. Infinite is kept apart so it
// can stand for "everywhere" whatever the transform.
struct Region {
    QPainterPath path;
    bool infinite = false;
};

using TableObject
    = std::variant<std::monostate, Brush, Pen, QPainterPath, Region, Image, Font, StringFormat>;

// Decodes an object of `type` (the Object record's flags, bits 8 to 14). Throws the reader's
// error for damaged data; `depth` bounds the nesting of metafile images.
TableObject ReadObject(int type, std::span<const std::uint8_t> data, int depth);

// The pieces the drawing records share.
QPointF ReadPoint(Reader& r, bool compressed);
QRectF ReadRect(Reader& r, bool compressed);
// `count` points; relative ones (the P flag) add to the point before.
std::vector<QPointF> ReadPoints(Reader& r, std::uint32_t count, bool compressed, bool relative);
QTransform ReadMatrix(Reader& r);
Brush ReadBrush(Reader& r, int depth);
QPainterPath ReadPath(Reader& r);

} // namespace emfplus
