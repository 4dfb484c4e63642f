/*
 * Turns the bytes of one EMF+ object into a brush, pen, path, region, image, font or string
 * format. ReadObject picks the reader by the object's type, and the readers use each other: a pen
 * ends in a brush, a texture brush holds an image, and path gradients and regions can hold paths.
 * Fields are taken strictly in file order, so those without a use here are still read or skipped
 * to reach the next. Bad data ends the reading through the Reader's Fail or its size checks. The
 * depth passed down from ReadObject limits metafiles nested in metafiles.
 */
#include "platform/pictures/emfplus_objects.h"

#include "platform/graphics/raster_ops.h"
#include "platform/pictures/emf_metafile.h"
#include "platform/pictures/metafile.h"

#include <QBuffer>
#include <algorithm>
#include <cmath>

namespace emfplus {

namespace {

// Bounds the recursion of ReadRegionNode, and so the stack a damaged tree can use. The root is at
// depth 0, so a node at 64 is read and one at 65 fails.
constexpr int kMaxRegionDepth = 64;
// Metafile images are read at depths 0 to 3 and refused from 4 on; bitmaps are not limited by
// depth.
constexpr int kMaxImageDepth = 4;
// 67108864 pixels: a bitmap of 8192 by 8192 just passes, and takes 256 MiB at four bytes a pixel.
constexpr std::int64_t kMaxImagePixels = 64LL * 1024 * 1024;
// Also half the side of the square that represents an infinite region.
constexpr double kCoordLimit = 1.0e6;

// ReadFloat has already turned NaN and infinities into 0, so the clamp sees finite values only:
// 3e9 becomes 1e6.
double Float(Reader& r, const char* what)
{
    return std::clamp(emf::ReadFloat(r, what), -kCoordLimit, kCoordLimit);
}

// A coordinate of a relative point: seven bits in one byte, or fifteen in two.
int RelativeValue(Reader& r)
{
    // The top bit tells the length, and the highest bit left is the sign. In one byte 0x3F is 63,
    // 0x40 is -64 and 0x7F is -1.
    const std::uint8_t first = r.U8("relative point");
    if (!(first & 0x80))
        return (first & 0x40) ? int(first) - 128 : int(first);
    // The first byte is the high one: 0x81 0x00 gives 256, and 0xFF 0xFF gives 0x7FFF, which has
    // the sign bit set and so becomes -1.
    const int v = ((first & 0x7F) << 8) | r.U8("relative point");
    return (v & 0x4000) ? v - 0x8000 : v;
}

// Anchors are drawn as the plain cap of their shape, and any cap without a counterpart here ends
// flat.
Qt::PenCapStyle Cap(std::int32_t cap)
{
    switch (cap) {
    case 1: // square
    case 0x11: // square anchor
        return Qt::SquareCap;
    case 2: // round
    case 0x12: // round anchor
        return Qt::RoundCap;
    default:
        return Qt::FlatCap;
    }
}

Qt::BrushStyle HatchPattern(int hatch)
{
    // The caller limits the number to 0 to 1000, so no negative value reaches this test.
    if (hatch <= 5)
        return gdi::HatchStyle(hatch);
    // The percentages, then the many figured hatches, which come nearest to a half tone.
    switch (hatch) {
    // Qt numbers its dense patterns downwards, Dense7 being the sparsest and Dense1 the fullest,
    // so the pattern number falls as the hatch rises.
    case 6:
        return Qt::Dense7Pattern;
    case 7:
        return Qt::Dense6Pattern;
    case 8:
    case 9:
    case 10:
        return Qt::Dense5Pattern;
    case 14:
    case 15:
        return Qt::Dense3Pattern;
    case 16:
        return Qt::Dense2Pattern;
    case 17:
        return Qt::Dense1Pattern;
    default:
        return Qt::Dense4Pattern;
    }
}

QColor Mix(const QColor& a, const QColor& b, double t)
{
    // Blend factors come from the file and may lie outside 0 to 1; without the clamp a channel
    // could leave the range QColor accepts.
    t = std::clamp(t, 0.0, 1.0);
    // Alpha is mixed like the colours. From 200 to 100 at 0.25 gives 175.
    const auto c = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(c(a.red(), b.red()), c(a.green(), b.green()), c(a.blue(), b.blue()),
        c(a.alpha(), b.alpha()));
}

// Preset colours (positions and colours) or blend factors (positions and how far from the
// first colour to the second), each after its count.
QGradientStops ReadStops(Reader& r, bool preset, const QColor& from, const QColor& to)
{
    // All positions come first and then all colours or factors, so the positions are held until
    // their partners are read. Each stop takes 4 bytes in either list.
    const std::uint32_t count = r.U32("gradient");
    r.Need(std::uint64_t(count) * 8, "gradient");
    std::vector<double> positions;
    for (std::uint32_t i = 0; i < count; ++i)
        positions.push_back(std::clamp(emf::ReadFloat(r, "gradient"), 0.0, 1.0));
    QGradientStops stops;
    for (std::uint32_t i = 0; i < count; ++i) {
        const QColor c
            = preset ? Argb(r.U32("gradient")) : Mix(from, to, emf::ReadFloat(r, "gradient"));
        // Keeps the positions strictly rising: 0, 0.5, 0.5, 1 leaves three stops, with the first
        // of the two at 0.5. The result can thus be shorter than the count, or empty, and callers
        // check its size before using it.
        if (stops.empty() || positions[i] > stops.back().first)
            stops.append({ positions[i], c });
    }
    return stops;
}

// Needs a type for each point. The low three bits say how the point is reached, and 0x80 closes
// the figure after it.
QPainterPath PathOf(const std::vector<QPointF>& points, std::span<const std::uint8_t> types)
{
    QPainterPath path;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const int kind = types[i] & 0x07;
        // The first point starts a figure whatever its type says, as there is nothing yet to draw
        // from.
        if (kind == 0 || path.elementCount() == 0) {
            path.moveTo(points[i]);
        } else if (kind == 3 && i + 2 < points.size()) {
            path.cubicTo(points[i], points[i + 1], points[i + 2]);
            // The curve used three points, so i moves to its end point, whose type then decides
            // about closing. Types 0, 3, 3, 0x83 give a move, one curve and a close.
            i += 2;
        } else {
            // Also takes a curve point with fewer than two points after it, so a cut-off curve
            // goes on as straight lines.
            path.lineTo(points[i]);
        }
        if (types[std::min(i, points.size() - 1)] & 0x80)
            path.closeSubpath();
    }
    return path;
}

// The tree is stored with each operator ahead of its two operands, so one pass through the reader
// rebuilds it. `infinite` is set beside the path because the path alone, a large square, can't be
// told from a real one.
QPainterPath ReadRegionNode(Reader& r, int depth, bool& infinite)
{
    if (depth > kMaxRegionDepth)
        r.Fail("region nodes nest too deep");
    const std::uint32_t type = r.U32("region node");
    switch (type) {
    case 0x10000000: { // rectangle
        QPainterPath p;
        p.addRect(ReadRect(r, false).normalized());
        infinite = false;
        return p;
    }
    case 0x10000001: { // path
        const std::uint32_t size = r.U32("region path");
        // The path gets a reader limited to its own bytes: it can't run into the next node, and r
        // stands behind it however much of it was used.
        Reader sub(r.Bytes(size, "region path"), r.Name());
        infinite = false;
        return ReadPath(sub);
    }
    case 0x10000002: // empty
        infinite = false;
        return {};
    case 0x10000003: { // infinite
        QPainterPath p;
        p.addRect(QRectF(-kCoordLimit, -kCoordLimit, 2 * kCoordLimit, 2 * kCoordLimit));
        infinite = true;
        return p;
    }
    case 1: // and
    case 2: // or
    case 3: // xor
    case 4: // exclude
    case 5: { // complement
        bool leftInfinite = false, rightInfinite = false;
        // Left and right come from the same reader, so the left subtree has to be read whole
        // before the right one starts.
        const QPainterPath left = ReadRegionNode(r, depth + 1, leftInfinite);
        const QPainterPath right = ReadRegionNode(r, depth + 1, rightInfinite);
        switch (type) {
        case 1:
            // An infinite region and the rectangle (0, 0, 10, 10) meet in that rectangle, which is
            // finite; the result is infinite when both sides are.
            infinite = leftInfinite && rightInfinite;
            return left.intersected(right);
        case 2:
            infinite = leftInfinite || rightInfinite;
            return left.united(right);
        case 3:
            infinite = false;
            // QPainterPath has no operation for this, so it is put together from the two
            // differences.
            return left.subtracted(right).united(right.subtracted(left));
        case 4:
            infinite = false;
            return left.subtracted(right);
        default:
            infinite = false;
            // The mirror of exclude: the left operand is taken away from the right.
            return right.subtracted(left);
        }
    }
    default:
        r.Fail("unknown region node");
    }
}

QImage ReadBitmap(Reader& r)
{
    // A compressed bitmap carries these fields too, but its size and format then come from the
    // embedded file.
    const std::int32_t width = r.S32("bitmap"), height = r.S32("bitmap");
    const std::int32_t stride = r.S32("bitmap");
    const std::uint32_t format = r.U32("bitmap");
    const std::uint32_t type = r.U32("bitmap");
    if (type == 1) { // compressed: PNG, JPEG, GIF, TIFF or a BMP file
        const auto bytes = r.Rest();
        QImage image;
        // Data that Qt can't decode leaves the image null instead of failing; ReadBrush then falls
        // back to a solid brush.
        image.loadFromData(bytes.data(), int(std::min<std::size_t>(bytes.size(), INT32_MAX)));
        return image;
    }
    // Multiplied in 64 bits, as 65536 by 65536 would overflow an int before it could be compared.
    if (width <= 0 || height <= 0 || std::int64_t(width) * height > kMaxImagePixels)
        r.Fail("bitmap has no size or too large a one");
    std::vector<QRgb> palette;
    // The second byte of the format is the number of bits per pixel: 0x0026200A has 0x20, which is
    // 32.
    const int bits = int((format >> 8) & 0xFF);
    if (format & 0x00010000) { // indexed: a palette first
        r.U32("palette");
        const std::uint32_t count = r.U32("palette");
        if (count > 256)
            r.Fail("palette of more than 256 colours");
        for (std::uint32_t i = 0; i < count; ++i)
            palette.push_back(Argb(r.U32("palette")).rgba());
    }
    // The cases below rely on this list. Depths of 1, 4 and 8 reach the indexed case, which
    // divides 8 by the depth, so 0 must not get there.
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        r.Fail("bitmap of an unknown pixel format");
    // Rounded up to whole bytes: 10 pixels of 4 bits take 5 bytes, and 5 pixels of 1 bit take 1.
    const std::int64_t rowBytes = (std::int64_t(width) * bits + 7) / 8;
    // This refuses negative strides too, since a row has at least one byte, and so the unsigned
    // arithmetic below is sound.
    if (stride < rowBytes)
        r.Fail("bitmap rows shorter than its width");
    // The last row need not be padded to the stride: 3 rows of 5 bytes at a stride of 8 need 2 * 8
    // + 5 = 21 bytes.
    r.Need(std::uint64_t(stride) * std::uint64_t(height - 1) + std::uint64_t(rowBytes), "bitmap");
    const std::uint8_t* bitsAt = r.Rest().data();
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        r.Fail("bitmap too large to hold");
    // Other formats are drawn opaque, and a fourth byte in their 32-bit pixels is ignored.
    const bool alpha = format == 0x0026200A || format == 0x000E200B || format == 0x00061007;
    const bool premultiplied = format == 0x000E200B;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bitsAt + std::int64_t(y) * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            QRgb c = 0;
            switch (bits) {
            case 32: {
                const std::uint8_t* p = row + 4 * x;
                c = qRgba(p[2], p[1], p[0], alpha ? p[3] : 255);
                // The image holds plain ARGB, so the colours are divided by their alpha. At 255
                // that changes nothing, and at 0 there is nothing to divide by.
                if (premultiplied && qAlpha(c) > 0 && qAlpha(c) < 255)
                    c = qUnpremultiply(c);
                break;
            }
            case 24: {
                const std::uint8_t* p = row + 3 * x;
                c = qRgb(p[2], p[1], p[0]);
                break;
            }
            case 16: {
                const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
                // Green has six bits here and five in the other branch. Scaling by 255 / 31 takes
                // 31 to 255 and 16 to 131. In the other branch the top bit is transparency when
                // the format has alpha.
                if (format == 0x00021006) // 565
                    c = qRgb(((v >> 11) & 31) * 255 / 31, ((v >> 5) & 63) * 255 / 63,
                        (v & 31) * 255 / 31);
                else
                    c = qRgba(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31,
                        (v & 31) * 255 / 31, alpha && !(v & 0x8000) ? 0 : 255);
                break;
            }
            default: { // indexed
                const int perByte = 8 / bits;
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x
                // = 1 by 0.
                const int shift = 8 - bits * (x % perByte + 1);
                const std::size_t i = (row[x / perByte] >> shift) & ((1 << bits) - 1);
                // An index past the end of the palette draws black.
                c = i < palette.size() ? palette[i] : qRgb(0, 0, 0);
                break;
            }
            }
            out[x] = c;
        }
    }
    return image;
}

Image ReadImage(Reader& r, int depth)
{
    r.U32("image"); // version
    const std::uint32_t type = r.U32("image");
    Image image;
    if (type == 1) {
        image.bitmap = ReadBitmap(r);
        return image;
    }
    if (type != 2)
        r.Fail("image of an unknown kind");
    // Checked before the metafile is loaded, so that one nested too deep costs no further work.
    if (depth >= kMaxImageDepth)
        r.Fail("metafile images nest too deep");
    const std::uint32_t kind = r.U32("metafile image");
    const std::uint32_t size = r.U32("metafile image");
    // GDI+ counts a placeable WMF's size without its placeable header: such a metafile takes
    // the rest of the object, which its own header bounds.
    const auto bytes = kind == 2
        ? r.Rest()
        : r.Bytes(std::min<std::uint64_t>(size, r.Remaining()), "metafile image");
    if (kind == 1 || kind == 2) {
        auto wmf = std::make_shared<TMetafile>();
        // GDI+ writes the placeable header as a structure of 24 bytes, two of them padding
        // before the metafile's own header.
        if (kind == 2 && bytes.size() >= 28 && bytes[22] == 0 && bytes[23] == 0
            && binary::LoadLe<std::uint16_t>(bytes.data() + 26) == 9) {
            // Without padding, bytes 22 and 23 would hold the metafile's type, which is not 0;
            // with it, the 9 at offset 26 is the header's size in words. The first 22 bytes are
            // joined to what follows the padding, giving the layout of a WMF file.
            std::vector<std::uint8_t> joined(bytes.begin(), bytes.begin() + 22);
            joined.insert(joined.end(), bytes.begin() + 24, bytes.end());
            wmf->LoadFromData(joined, r.Name());
        } else {
            wmf->LoadFromData(bytes, r.Name());
        }
        image.wmf = std::move(wmf);
    } else {
        // Any kind other than 1 and 2 is tried as an enhanced metafile.
        auto emf = std::make_shared<TEnhMetafile>();
        emf->LoadFromData(bytes, r.Name());
        image.emf = std::move(emf);
    }
    return image;
}

Pen ReadPen(Reader& r, int depth)
{
    r.U32("pen"); // version
    r.U32("pen"); // type
    // Each bit says that an optional field is present. The fields follow in the order tested here,
    // so one that was tested out of turn or left unread would shift all the rest, the brush
    // included.
    const std::uint32_t flags = r.U32("pen");
    Pen pen;
    pen.unit = int(r.U32("pen"));
    pen.width = std::abs(Float(r, "pen"));
    if (flags & 0x0001)
        ReadMatrix(r); // a pen transform changes its width only, rarely: left out
    if (flags & 0x0002)
        pen.cap = Cap(r.S32("pen"));
    if (flags & 0x0004)
        r.S32("pen"); // the end cap: Qt has one cap for both ends
    if (flags & 0x0008) {
        switch (r.U32("pen")) {
        case 1:
            pen.join = Qt::BevelJoin;
            break;
        case 2:
            pen.join = Qt::RoundJoin;
            break;
        default:
            pen.join = Qt::MiterJoin;
            break;
        }
    }
    // A value that isn't finite reads as 0 and so becomes 1.
    if (flags & 0x0010)
        pen.miterLimit = std::clamp(emf::ReadFloat(r, "pen"), 1.0, 100.0);
    if (flags & 0x0020) {
        static constexpr Qt::PenStyle kStyles[]
            = { Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine };
        const std::int32_t style = r.S32("pen");
        pen.style = style >= 0 && style < 5 ? kStyles[style] : Qt::SolidLine;
    }
    if (flags & 0x0040)
        r.S32("pen"); // dash caps
    if (flags & 0x0080)
        pen.dashOffset = Float(r, "pen");
    if (flags & 0x0100) {
        const std::uint32_t count = r.U32("pen");
        r.Need(std::uint64_t(count) * 4, "pen");
        for (std::uint32_t i = 0; i < count; ++i)
            pen.dashes.append(std::clamp(emf::ReadFloat(r, "pen"), 0.01, 1000.0));
        // Qt wants dashes and gaps in pairs, so an odd list repeats its last entry: 3, 1, 2
        // becomes 3, 1, 2, 2.
        if (pen.dashes.size() % 2)
            pen.dashes.append(pen.dashes.back());
        // Comes after the named style and replaces it; an empty list leaves that style in place.
        if (!pen.dashes.empty())
            pen.style = Qt::CustomDashLine;
    }
    if (flags & 0x0200)
        r.S32("pen"); // alignment
    if (flags & 0x0400) {
        const std::uint32_t count = r.U32("pen");
        r.Skip(std::uint64_t(count) * 4, "pen");
    }
    if (flags & 0x0800)
        r.Skip(r.U32("pen"), "pen");
    if (flags & 0x1000)
        r.Skip(r.U32("pen"), "pen");
    // The brush stands behind all the optional fields, so it is found only if each of them was
    // passed by its exact size.
    pen.brush = ReadBrush(r, depth);
    return pen;
}

} // namespace

// Alpha is in the top byte, while QColor takes it last: 0x80FF0000 is red at alpha 128.
QColor Argb(std::uint32_t argb)
{
    return QColor(
        int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF), int(argb >> 24));
}

QSizeF Image::size() const
{
    // A metafile's pixels are its reference device's, or a placeable WMF's own units.
    if (emf)
        return emf->DeviceFrame().size();
    if (wmf)
        return wmf->Placeable() ? QSizeF(wmf->Frame().size()) : QSizeF(wmf->Width(), wmf->Height());
    return bitmap.size();
}

// Compressed points are 16-bit integers and need no clamping, as they can't come near kCoordLimit.
QPointF ReadPoint(Reader& r, bool compressed)
{
    if (compressed) {
        const double x = r.S16("point");
        return { x, double(r.S16("point")) };
    }
    const double x = Float(r, "point");
    return { x, Float(r, "point") };
}

// The second pair is the size, not the opposite corner. A negative size is kept; ReadRegionNode
// normalises its rectangles itself.
QRectF ReadRect(Reader& r, bool compressed)
{
    const QPointF at = ReadPoint(r, compressed);
    const QPointF size = ReadPoint(r, compressed);
    return { at.x(), at.y(), size.x(), size.y() };
}

std::vector<QPointF> ReadPoints(Reader& r, std::uint32_t count, bool compressed, bool relative)
{
    // A relative point takes at least two bytes, one per coordinate, so this bounds the reserve;
    // the longer form is checked as it is read. `relative` wins over `compressed` when both are
    // set.
    r.Need(std::uint64_t(count) * (relative ? 2 : compressed ? 4 : 8), "points");
    std::vector<QPointF> points;
    points.reserve(count);
    QPointF at;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (relative) {
            const int dx = RelativeValue(r);
            // Each point is an offset from the one before, the first from the origin: (5, 5) and
            // (2, -1) give (5, 5) and (7, 4). dx is read beforehand to keep x ahead of y.
            at += QPointF(dx, RelativeValue(r));
            points.push_back(at);
        } else {
            points.push_back(ReadPoint(r, compressed));
        }
    }
    return points;
}

QTransform ReadMatrix(Reader& r)
{
    double m[6];
    for (double& v : m)
        v = Float(r, "matrix");
    // The file stores the elements in the order this constructor takes them, with the translation
    // last.
    return QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
}

QPainterPath ReadPath(Reader& r)
{
    r.U32("path"); // version
    const std::uint32_t count = r.U32("path");
    const std::uint32_t flags = r.U32("path");
    const auto points = ReadPoints(r, count, flags & 0x4000, flags & 0x0800);
    std::vector<std::uint8_t> types;
    types.reserve(count);
    if (flags & 0x1000) { // run-length encoded types
        // Each pass reads two bytes and adds at least one type, so the loop ends with exactly
        // `count` types or fails when the data runs out.
        while (types.size() < count) {
            const std::uint8_t run = r.U8("path types");
            const std::uint8_t type = r.U8("path types");
            // The low six bits are the length, and 0 counts as 1. A run with 0x80 set holds curve
            // points: 0x83 with type 0 gives three types of 3. A run past the last point is cut
            // short.
            const std::size_t n = std::max(1, run & 0x3F);
            types.insert(types.end(), std::min<std::size_t>(n, count - types.size()),
                std::uint8_t((run & 0x80) ? (type & 0xF8) | 3 : type));
        }
    } else {
        const auto bytes = r.Bytes(count, "path types");
        types.assign(bytes.begin(), bytes.end());
    }
    return PathOf(points, types);
}

Brush ReadBrush(Reader& r, int depth)
{
    r.U32("brush"); // version
    const std::uint32_t type = r.U32("brush");
    Brush b;
    switch (type) {
    case 0:
        b.color = Argb(r.U32("brush"));
        break;
    case 1:
        b.kind = Brush::Hatch;
        // Limited while still unsigned, since a large value could turn negative as an int and pass
        // for one of the first hatches.
        b.hatch = HatchPattern(int(std::min<std::uint32_t>(r.U32("brush"), 1000)));
        b.color = Argb(r.U32("brush"));
        b.back = Argb(r.U32("brush"));
        break;
    case 2: {
        b.kind = Brush::Texture;
        const std::uint32_t flags = r.U32("brush");
        b.wrap = r.S32("brush");
        if (flags & 0x02)
            b.transform = ReadMatrix(r);
        const Image image = ReadImage(r, depth);
        b.texture = image.bitmap;
        if (b.texture.isNull())
            b.kind = Brush::Solid; // a metafile texture: drawn in its mean grey
        b.color = Qt::gray;
        break;
    }
    case 3: {
        b.kind = Brush::PathGradient;
        const std::uint32_t flags = r.U32("brush");
        b.wrap = r.S32("brush");
        const QColor centre = Argb(r.U32("brush"));
        b.center = ReadPoint(r, false);
        const std::uint32_t surrounding = r.U32("brush");
        r.Need(std::uint64_t(surrounding) * 4, "brush");
        // One colour serves the whole edge: the first of the surrounding ones, or the centre's if
        // there are none. The others are read only to get past them.
        QColor edge = centre;
        for (std::uint32_t i = 0; i < surrounding; ++i) {
            const QColor c = Argb(r.U32("brush"));
            if (i == 0)
                edge = c;
        }
        // The boundary is either a complete path object with its size in bytes or a bare list of
        // points, which is closed into a polygon.
        if (flags & 0x01) {
            const std::uint32_t size = r.U32("brush");
            Reader sub(r.Bytes(size, "brush"), r.Name());
            b.boundary = ReadPath(sub);
        } else {
            const std::uint32_t n = r.U32("brush");
            const auto pts = ReadPoints(r, n, false, false);
            if (!pts.empty())
                b.boundary.addPolygon(QPolygonF(QList<QPointF>(pts.begin(), pts.end())));
            b.boundary.closeSubpath();
        }
        if (flags & 0x02)
            b.transform = ReadMatrix(r);
        // Positions run from the boundary (0) to the centre (1).
        b.stops = { { 0, centre }, { 1, edge } };
        if (flags & (0x04 | 0x08)) {
            QGradientStops stops = ReadStops(r, flags & 0x04, edge, centre);
            QGradientStops reversed;
            // The stops read run from the edge inwards, while b.stops runs from the centre
            // outwards. Walking back and taking 1 - position keeps them rising: 0, 0.3, 1 becomes
            // 0, 0.7, 1 with the colours in reverse.
            for (auto it = stops.rbegin(); it != stops.rend(); ++it)
                reversed.append({ 1 - it->first, it->second });
            // With fewer than two usable stops the plain centre-to-edge pair set above stays.
            if (reversed.size() >= 2)
                b.stops = reversed;
        }
        break;
    }
    case 4: {
        b.kind = Brush::LinearGradient;
        const std::uint32_t flags = r.U32("brush");
        b.wrap = r.S32("brush");
        b.rect = ReadRect(r, false);
        const QColor from = Argb(r.U32("brush")), to = Argb(r.U32("brush"));
        r.Skip(8, "brush");
        if (flags & 0x02)
            b.transform = ReadMatrix(r);
        b.stops = { { 0, from }, { 1, to } };
        if (flags & (0x04 | 0x08)) {
            QGradientStops stops = ReadStops(r, flags & 0x04, from, to);
            if (stops.size() >= 2)
                b.stops = stops;
        }
        // A single colour for the gradient, halfway between its two ends whatever the stops say.
        b.color = Mix(from, to, 0.5);
        break;
    }
    default:
        r.Fail("brush of an unknown kind");
    }
    return b;
}

TableObject ReadObject(int type, std::span<const std::uint8_t> data, int depth)
{
    Reader r(data, "EMF+ object");
    switch (type) {
    case 1:
        return ReadBrush(r, depth);
    case 2:
        return ReadPen(r, depth);
    case 3:
        return ReadPath(r);
    case 4: {
        r.U32("region"); // version
        r.U32("region"); // node count, which the tree itself bounds
        Region region;
        // The tree starts at depth 0 here, apart from the `depth` parameter, which counts nested
        // images.
        region.path = ReadRegionNode(r, 0, region.infinite);
        return region;
    }
    case 5:
        return ReadImage(r, depth);
    case 6: {
        r.U32("font"); // version
        Font f;
        f.emSize = std::clamp(emf::ReadFloat(r, "font"), 0.0, 1.0e5);
        f.unit = int(r.U32("font"));
        const std::int32_t style = r.S32("font");
        f.bold = style & 1;
        f.italic = style & 2;
        f.underline = style & 4;
        f.strikeOut = style & 8;
        r.U32("font");
        const std::uint32_t length = r.U32("font");
        // The length counts 16-bit units, not bytes, so a name of 5 needs 10 bytes.
        r.Need(std::uint64_t(length) * 2, "font");
        for (std::uint32_t i = 0; i < length; ++i)
            f.family.append(QChar(char16_t(r.U16("font"))));
        return f;
    }
    case 7: {
        r.U32("string format"); // version
        StringFormat f;
        f.flags = r.U32("string format");
        r.U32("string format"); // language
        f.align = int(r.U32("string format"));
        f.lineAlign = int(r.U32("string format"));
        return f;
    }
    default: // image attributes, custom line caps: nothing we draw with
        // The empty alternative lets an object of another type be passed over without failing.
        return std::monostate {};
    }
}

} // namespace emfplus
