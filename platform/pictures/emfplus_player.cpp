/*
 * Plays the EMF+ records carried inside an EMF's GDI comments onto a QPainter. One pass reads only
 * record headers and sums up what the metafile holds; the player then takes the comments one by
 * one, cuts each into records and dispatches them by type. Object records fill a table that later
 * drawing records index, so they have to come first. Drawing records build a path, image or text
 * in world units, and the painter is set up afresh from the current graphics state before each is
 * drawn. That state, the table and the save stack live on from one comment to the next, so
 * comments must be played in file order.
 */
#include "platform/pictures/emfplus_player.h"

#include "platform/graphics/raster_ops.h"
#include "platform/pictures/emf_metafile.h"
#include "platform/pictures/metafile.h"
#include "platform/pictures/metafile_player.h"
#include "platform/pictures/metafile_text.h"

#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <algorithm>
#include <cmath>

namespace emfplus {

namespace {

// Bounds the memory a run of Save and container records without their Restore can take.
constexpr std::size_t kMaxSaveDepth = 1024;
constexpr std::uint32_t kMaxTextLength = 1 << 16;
// Metafile images drawn inside metafile images: enough for real files, bounded for hostile
// ones.
constexpr int kMaxNesting = 4;
// Counts the players alive on this thread, so the outermost one sees 1 while it plays. Players on
// other threads do not add to it.
thread_local int tNesting = 0;

// Clamps to a million either way, so a huge angle, scale or tension in a record stays within
// numbers the matrices can work with.
double Float(Reader& r, const char* what)
{
    return std::clamp(emf::ReadFloat(r, what), -1.0e6, 1.0e6);
}

// The cardinal spline through the points as Bézier segments, as GDI+ draws its curves.
QPainterPath Curve(const std::vector<QPointF>& pts, double tension, bool closed,
    std::size_t offset = 0, std::size_t segments = SIZE_MAX)
{
    QPainterPath path;
    const std::size_t n = pts.size();
    if (n < 2)
        return path;
    // The share of the distance between a point's two neighbours that its control points lie away
    // from it. With tension 0.5 it is 0.15: for points at x = 0, 10 and 20 the middle one gets
    // control points at 10 - 3 and 10 + 3.
    const double t = tension * 0.3;
    const auto at = [&](std::ptrdiff_t i) {
        // The remainder is taken twice because C++ keeps the sign of a negative one: with four
        // points, index -1 gives -1, then 3, which is the last point.
        if (closed)
            return pts[std::size_t(
                (i % std::ptrdiff_t(n) + std::ptrdiff_t(n)) % std::ptrdiff_t(n))];
        // An open curve has no neighbour beyond its ends, so the end point stands in for it. The
        // tangent there comes from the one chord that exists.
        return pts[std::size_t(std::clamp<std::ptrdiff_t>(i, 0, std::ptrdiff_t(n) - 1))];
    };
    // Counts segments, not points: a closed curve has one more, leading from the last point back
    // to the first.
    const std::size_t last = closed ? n : n - 1;
    const std::size_t from = std::min(offset, last);
    // `segments` is cut to `last` before the addition, as its default of SIZE_MAX would otherwise
    // overflow. For five points on an open curve, offset 1 and two segments give from = 1 and to =
    // 3. An offset past the end leaves a path with no segments.
    const std::size_t to = std::min(last, from + std::min(segments, last));
    path.moveTo(at(std::ptrdiff_t(from)));
    for (std::size_t i = from; i < to; ++i) {
        const auto k = std::ptrdiff_t(i);
        const QPointF c1 = at(k) + (at(k + 1) - at(k - 1)) * t;
        const QPointF c2 = at(k + 1) - (at(k + 2) - at(k)) * t;
        path.cubicTo(c1, c2, at(k + 1));
    }
    if (closed)
        path.closeSubpath();
    return path;
}

// Joins the points with straight lines. No points give an empty path, which the callers can fill
// or stroke without a check of their own.
QPainterPath Polygon(const std::vector<QPointF>& pts, bool close)
{
    QPainterPath path;
    if (pts.empty())
        return path;
    path.moveTo(pts[0]);
    for (std::size_t i = 1; i < pts.size(); ++i)
        path.lineTo(pts[i]);
    if (close)
        path.closeSubpath();
    return path;
}

// GDI+ angles run clockwise on the page, Qt's counter-clockwise.
QPainterPath Arc(const QRectF& box, double start, double sweep, bool pie)
{
    QPainterPath path;
    if (pie) {
        // Starting from the centre makes arcTo draw the first radius on its way to the arc;
        // closing the subpath adds the second.
        path.moveTo(box.center());
        path.arcTo(box, -start, -sweep);
        path.closeSubpath();
    } else {
        // Moves to the arc's start first, since arcTo alone would draw a line to it from the
        // path's current position.
        path.arcMoveTo(box, -start);
        path.arcTo(box, -start, -sweep);
    }
    return path;
}

} // namespace

// Tells whether the player handles a record type. The listed types lie inside the accepted range
// and have to be picked out before the range test.
bool Understood(std::uint16_t type)
{
    switch (type) {
    case StrokeFillPath:
    case SerializableObject:
    case SetTSGraphics:
    case SetTSClip:
        return false;
    default:
        return type >= Header && type <= SetTSClip;
    }
}

// The comment's data opens with its byte count, then the identifier compared here. The length test
// must come first, as the load reads bytes 4 to 7.
bool IsEmfPlusComment(std::span<const std::uint8_t> data)
{
    return data.size() >= 8
        && binary::LoadLe<std::uint32_t>(data.data() + 4) == emf::kEmfPlusComment;
}

// Reads record headers without decoding or drawing. Over the whole metafile `understood` can only
// turn false and `drawing` can only turn true, so a single record settles either.
Plan PlanOf(const TEnhMetafile& mf)
{
    Plan plan;
    // Kept across comments: only the first EMF+ record of the metafile has to be the header. If it
    // is something else, the plan goes back with its defaults.
    bool first = true;
    for (const auto& rec : mf.Records()) {
        // Sixteen bytes are the EMF record's type and size, the comment's byte count and its
        // identifier, four each. A shorter one cannot hold EMF+ data.
        if (rec.type != emf::EMR_GDICOMMENT || rec.size < 16)
            continue;
        const auto data = mf.Data().subspan(rec.offset + 8, rec.size - 8);
        if (!IsEmfPlusComment(data))
            continue;
        // The count covers what follows its own four bytes, the identifier included, so a count of
        // 32 leaves 28 bytes of records. It is cut to the data present, and a count below 4 leaves
        // no records.
        const std::size_t cb
            = std::min<std::size_t>(binary::LoadLe<std::uint32_t>(data.data()), data.size() - 4);
        auto records = data.subspan(8, cb >= 4 ? cb - 4 : 0);
        // Twelve bytes is a bare record header: type and flags of two bytes each, then the
        // record's size and its data size of four each.
        while (records.size() >= 12) {
            const auto type = binary::LoadLe<std::uint16_t>(records.data());
            const auto flags = binary::LoadLe<std::uint16_t>(records.data() + 2);
            const auto size = binary::LoadLe<std::uint32_t>(records.data() + 4);
            if (first) {
                if (type != Header)
                    return plan;
                plan.emfPlus = true;
                plan.dual = flags & 1;
                first = false;
            }
            plan.understood = plan.understood && Understood(type);
            // GetDC counts as drawing because it hands the picture over to the ordinary EMF
            // records that follow it.
            plan.drawing = plan.drawing || (type >= Clear && type <= DrawString)
                || type == DrawDriverString || type == GetDC;
            // A size below 12 could keep the loop from moving on, and one past the end points at
            // nothing. Either gives up this comment only; the next one is still scanned.
            if (size < 12 || size > records.size())
                break;
            records = records.subspan(size);
        }
    }
    return plan;
}

Player::Player(const Surface& surface)
    : s_(surface)
    , p_(surface.painter)
{
    ++tNesting;
}

Player::~Player()
{
    --tNesting;
}

// Plays one comment. It may be called for every comment of the metafile: those without EMF+ data,
// and those after the end-of-file record, do nothing.
void Player::PlayComment(std::span<const std::uint8_t> data)
{
    if (!IsEmfPlusComment(data) || ended_)
        return;
    const std::size_t cb
        = std::min<std::size_t>(binary::LoadLe<std::uint32_t>(data.data()), data.size() - 4);
    Reader r(data.subspan(8, cb >= 4 ? cb - 4 : 0), "EMF+ record");
    while (r.Remaining() >= binary::kRecordSize<RecordHeader> && !ended_) {
        // The record's start is kept so that the seek at the end of the loop lands on the next
        // record however much of this one was read, even when decoding threw halfway.
        const std::size_t at = r.Position();
        const auto h = r.Read<RecordHeader>("EMF+ record");
        if (h.size < 12 || !binary::FitsIn(r.Size(), at, h.size))
            return; // the rest of the comment cannot be told apart
        // The record gets a reader over its own data only, so a bad count inside it cannot run
        // into the next record. With size 28 and a stated data size of 100, it sees 16 bytes.
        Reader rec(r.Data().subspan(at + 12, std::min<std::size_t>(h.dataSize, h.size - 12)),
            "EMF+ record");
        // Holds only while GetDC is the latest record: the next EMF+ record, whatever its type,
        // clears it. It is set before the record is decoded, so a damaged record clears it too.
        gdi_ = h.type == GetDC;
        try {
            Record(h.type, h.flags, rec);
        } catch (const EInvalidGraphic&) {
            // A short or damaged record is skipped like an unknown one.
        }
        r.Seek(at + h.size, "EMF+ record");
    }
}

double Player::UnitPixels(int unit) const
{
    switch (unit) {
    case 3: // point
        return dpiY_ / 72;
    case 4: // inch
        return dpiY_;
    case 5: // document, 1/300 inch
        return dpiY_ / 300;
    case 6: // millimetre
        return dpiY_ / 25.4;
    default: // world, display, pixel
        return 1;
    }
}

// From world units to the target. Qt multiplies left to right in the order applied: world, then
// the containers around it, then the page unit, then the target. With a world scale of 2 and inch
// pages at 96 dpi, x = 1 reaches 192 before `toTarget`. The painter's base transform is left out,
// so callers append it.
QTransform Player::Full() const
{
    const double page = st_.pageScale * UnitPixels(st_.pageUnit);
    return st_.world * st_.container * QTransform::fromScale(page, page) * s_.toTarget;
}

// Sets the painter from the graphics state before each drawing, relying on nothing an earlier
// drawing left in it. Records that find nothing to draw mostly return before calling it, so that
// `drew_` stays as it was.
void Player::Prepare()
{
    drew_ = true;
    // The clip is stored in target coordinates, so it has to be set under the base transform
    // alone. Set after the world transform, it would be transformed a second time.
    p_.setWorldTransform(s_.base);
    p_.setClipRect(s_.target);
    // Intersecting with the target rectangle set just above also trims the margin that Combine
    // leaves around its clips.
    if (st_.clip)
        p_.setClipPath(*st_.clip, Qt::IntersectClip);
    p_.setWorldTransform(Full() * s_.base);
    p_.setRenderHint(QPainter::Antialiasing, st_.antialias);
    p_.setRenderHint(QPainter::TextAntialiasing, st_.textAntialias);
    p_.setRenderHint(QPainter::SmoothPixmapTransform, st_.smoothImages);
    const QPainter::CompositionMode mode
        = st_.sourceCopy ? QPainter::CompositionMode_Source : QPainter::CompositionMode_SourceOver;
    // Clear makes this same pair of calls; whoever changes the composition mode should keep the
    // two together.
    gdi::NoteComposition(p_, mode);
    p_.setCompositionMode(mode);
    p_.setOpacity(1);
    p_.setBackgroundMode(Qt::TransparentMode);
}

// Turns a decoded brush into Qt's. Gradients and textures carry their own transform to world
// units, and the painter's transform is applied on top of it. For a hatch only the lines are
// returned; Fill paints the ground between them.
QBrush Player::MakeBrush(const Brush& b) const
{
    switch (b.kind) {
    case Brush::Hatch:
        return QBrush(b.color, b.hatch);
    case Brush::Texture: {
        QBrush brush(b.texture);
        brush.setTransform(b.transform);
        return brush;
    }
    case Brush::LinearGradient: {
        // The gradient line runs level through the middle of the rectangle; a slanted gradient
        // gets its angle from the brush's transform.
        QLinearGradient g(QPointF(b.rect.left(), b.rect.center().y()),
            QPointF(b.rect.right(), b.rect.center().y()));
        g.setStops(b.stops);
        // Tiled, flipped, or (4) clamped to its end colours.
        g.setSpread(b.wrap == 4 ? QGradient::PadSpread
                : b.wrap == 0   ? QGradient::RepeatSpread
                                : QGradient::ReflectSpread);
        QBrush brush(g);
        brush.setTransform(b.transform);
        return brush;
    }
    case Brush::PathGradient: {
        // An ellipse of colours about the centre, reaching the boundary's farthest edges.
        const QRectF box = b.boundary.boundingRect();
        // Takes the farther side on each axis: for a box from 0 to 100 and a centre at 30, the
        // radius is 70. The small floor keeps the scale invertible for a flat or empty boundary.
        const double rx = std::max({ b.center.x() - box.left(), box.right() - b.center.x(), 1e-3 });
        const double ry = std::max({ b.center.y() - box.top(), box.bottom() - b.center.y(), 1e-3 });
        // A unit circle about the origin, which the brush transform stretches to the two radii,
        // then moves to the centre, then takes to world units. Scaling has to come before the
        // move, or the centre would be scaled too.
        QRadialGradient g(QPointF(0, 0), 1);
        g.setStops(b.stops);
        QBrush brush(g);
        brush.setTransform(QTransform::fromScale(rx, ry)
            * QTransform::fromTranslate(b.center.x(), b.center.y()) * b.transform);
        return brush;
    }
    case Brush::Solid:
        break;
    }
    return QBrush(b.color);
}

// The same field is a colour or a table index, depending on the flag. With the flag set,
// 0xFF0000FF is opaque blue and the table is not consulted. An index that holds no brush gives
// nullopt, on which the callers draw nothing.
std::optional<Brush> Player::BrushOf(std::uint16_t flags, std::uint32_t id) const
{
    if (flags & kColorBrush) {
        Brush b;
        b.color = Argb(id);
        return b;
    }
    if (const Brush* b = Get<Brush>(id))
        return *b;
    return std::nullopt;
}

void Player::Fill(const QPainterPath& world, const Brush& brush)
{
    Prepare();
    QPainterPath shape = world;
    // A path gradient paints nothing outside its boundary, while Qt's radial gradient would carry
    // its end colour on. The boundary is in brush space, so it is mapped before the intersection.
    if (brush.kind == Brush::PathGradient && !brush.boundary.isEmpty())
        shape = shape.intersected(brush.transform.map(brush.boundary));
    // The ground goes down first, as the hatch brush paints only its lines. A fully transparent
    // ground is skipped.
    if (brush.kind == Brush::Hatch && brush.back.alpha() > 0)
        p_.fillPath(shape, brush.back);
    p_.fillPath(shape, MakeBrush(brush));
}

// Strokes a path given in world units. If the table has no pen at this index, it returns before
// touching the painter.
void Player::Stroke(const QPainterPath& world, std::uint32_t penId)
{
    const Pen* pen = Get<Pen>(penId);
    if (!pen)
        return;
    Prepare();
    QPen q(MakeBrush(pen->brush), 0);
    // A width in world units scales with the drawing; one in other units is converted to
    // them. No width at all is the thinnest line the device draws.
    const double page = st_.pageScale * UnitPixels(st_.pageUnit);
    // Divided by the page factor because the painter's transform multiplies by it again. A pen of
    // 2 points at 96 dpi is 2.667 pixels; on an inch page that becomes 0.0278 units here, and
    // 2.667 pixels once drawn.
    double width = pen->unit == 0 ? pen->width : pen->width * UnitPixels(pen->unit) / page;
    // The square root of the area factor is one average scale for both axes: a stretch of 2 by 8
    // counts as 4.
    const double scale = std::sqrt(std::abs(Full().determinant()));
    if (width * scale < 1)
        width = 0; // GDI+ draws at least one pixel
    q.setWidthF(width);
    // A cosmetic pen ignores the transform, which keeps the thinnest line one pixel wide at every
    // scale.
    q.setCosmetic(width == 0);
    q.setCapStyle(pen->cap);
    q.setJoinStyle(pen->join);
    q.setMiterLimit(pen->miterLimit);
    // Qt counts a dash pattern in pen widths, as the pen object does, so the lengths pass
    // unconverted. Setting the pattern also makes the style a custom one.
    if (pen->style == Qt::CustomDashLine) {
        q.setDashPattern(pen->dashes);
        q.setDashOffset(pen->dashOffset);
    } else {
        q.setStyle(pen->style);
    }
    p_.strokePath(world, q);
}

// Combines an area with the clip in target coordinates, so transforms set later do not move a clip
// already in force. With a clip from 0 to 10 and an area from 5 to 15, exclude leaves 0 to 5,
// complement 10 to 15, and xor both of these.
void Player::Combine(const QPainterPath& world, bool infinite, int mode)
{
    QPainterPath everywhere;
    everywhere.addRect(QRectF(s_.target).adjusted(-2, -2, 2, 2));
    const QPainterPath area = infinite ? everywhere : Full().map(world);
    const QPainterPath current = st_.clip ? *st_.clip : everywhere;
    switch (mode) {
    case 1: // intersect
        st_.clip = current.intersected(area);
        break;
    case 2: // union
        st_.clip = current.united(area);
        break;
    case 3: // xor
        st_.clip = current.subtracted(area).united(area.subtracted(current));
        break;
    case 4: // exclude
        st_.clip = current.subtracted(area);
        break;
    case 5: // complement
        st_.clip = area.subtracted(current);
        break;
    default: // replace
        st_.clip = area;
        break;
    }
}

void Player::ObjectRecord(std::uint16_t flags, Reader& r)
{
    // The low byte is the table slot, the next seven bits the type and the top bit the
    // continuation mark: 0x8503 is slot 3, type 5, with more to come.
    const int id = flags & 0xFF;
    const int type = (flags >> 8) & 0x7F;
    if (id >= int(objects_.size()))
        return;
    const bool continued = flags & 0x8000;
    if (continued) {
        // Each piece starts with the whole object's size; the last piece has no mark.
        const std::uint32_t total = r.U32("object");
        // Only one object is gathered at a time; a piece for another slot drops what was held.
        if (pendingId_ != id) {
            pending_.clear();
            pendingId_ = id;
        }
        // Checked before the bytes are added, so the buffer cannot outgrow the stated total: with
        // 60 of 100 bytes held, a piece of 50 is refused.
        if (pending_.size() + r.Remaining() > total)
            r.Fail("continued object longer than it says");
        const auto piece = r.Rest();
        pending_.insert(pending_.end(), piece.begin(), piece.end());
        return;
    }
    std::vector<std::uint8_t> whole;
    // An unmarked record completes the object being gathered for its slot. For a different slot it
    // is an object of its own, and the gathered pieces stay held.
    if (pendingId_ == id) {
        whole = std::move(pending_);
        pending_.clear();
        pendingId_ = -1;
    }
    const auto rest = r.Rest();
    whole.insert(whole.end(), rest.begin(), rest.end());
    // Emptied first, so that if decoding throws, the slot holds nothing rather than the object it
    // had before.
    objects_[std::size_t(id)] = std::monostate {};
    objects_[std::size_t(id)] = ReadObject(type, whole, tNesting > kMaxNesting ? 99 : tNesting);
}

// Carries out one record, with `r` confined to its data. Fields must be read in the order they are
// stored. A read past the end throws to PlayComment, and state already changed by then stays
// changed.
void Player::Record(std::uint16_t type, std::uint16_t flags, Reader& r)
{
    const bool compressed = flags & kCompressed;
    switch (type) {
    case Header:
        r.U32("header"); // version
        r.U32("header"); // flags
        // At least 1, because UnitPixels is a divisor in the pen, font and container conversions.
        dpiX_ = std::clamp(double(r.U32("header")), 1.0, 1.0e5);
        dpiY_ = std::clamp(double(r.U32("header")), 1.0, 1.0e5);
        break;
    case EndOfFile:
        // Stops the rest of this comment and the comments after it.
        ended_ = true;
        break;
    case Object:
        ObjectRecord(flags, r);
        break;
    case Clear: {
        const QColor c = Argb(r.U32("Clear"));
        Prepare();
        // The target rectangle is in base coordinates, so the world transform Prepare set is taken
        // off again; the clip it set stays. Source mode replaces the pixels, alpha included, where
        // blending would let the old picture show through a translucent colour.
        p_.setWorldTransform(s_.base);
        gdi::NoteComposition(p_, QPainter::CompositionMode_Source);
        p_.setCompositionMode(QPainter::CompositionMode_Source);
        p_.fillRect(s_.target, c);
        break;
    }
    case FillRects:
    case DrawRects: {
        // Filling records store their brush in the data, ahead of the count, while drawing records
        // name their pen in the low byte of the flags. The ellipse and pie records follow the same
        // scheme.
        const std::uint32_t id = type == FillRects ? r.U32("rects") : flags & 0xFF;
        const std::uint32_t count = r.U32("rects");
        // Checks the whole array before the loop builds anything from it. The product is 64-bit
        // because a count of 0x20000000 times 8 would wrap to 0 in 32 bits and pass.
        r.Need(std::uint64_t(count) * (compressed ? 8 : 16), "rects");
        QPainterPath path;
        for (std::uint32_t i = 0; i < count; ++i)
            path.addRect(ReadRect(r, compressed));
        if (type == DrawRects)
            Stroke(path, id);
        else if (const auto b = BrushOf(flags, id))
            Fill(path, *b);
        break;
    }
    case FillPolygon: {
        const std::uint32_t id = r.U32("FillPolygon");
        const std::uint32_t count = r.U32("FillPolygon");
        QPainterPath path = Polygon(ReadPoints(r, count, compressed, flags & kRelative), true);
        if (const auto b = BrushOf(flags, id))
            Fill(path, *b);
        break;
    }
    case DrawLines: {
        const std::uint32_t count = r.U32("DrawLines");
        Stroke(Polygon(ReadPoints(r, count, compressed, flags & kRelative), flags & kClosed),
            flags & 0xFF);
        break;
    }
    case FillEllipse:
    case DrawEllipse: {
        const std::uint32_t id = type == FillEllipse ? r.U32("ellipse") : flags & 0xFF;
        QPainterPath path;
        path.addEllipse(ReadRect(r, compressed));
        if (type == DrawEllipse)
            Stroke(path, id);
        else if (const auto b = BrushOf(flags, id))
            Fill(path, *b);
        break;
    }
    case FillPie:
    case DrawPie:
    case DrawArc: {
        const std::uint32_t id = type == FillPie ? r.U32("pie") : flags & 0xFF;
        // Two declarators are evaluated left to right, so the start angle is read first. Reading
        // both as arguments of one call would leave the order open.
        const double start = Float(r, "pie"), sweep = Float(r, "pie");
        const QPainterPath path = Arc(ReadRect(r, compressed), start, sweep, type != DrawArc);
        if (type != FillPie)
            Stroke(path, id);
        else if (const auto b = BrushOf(flags, id))
            Fill(path, *b);
        break;
    }
    case FillRegion: {
        const Region* region = Get<Region>(flags & 0xFF);
        const auto b = BrushOf(flags, r.U32("FillRegion"));
        if (region && b)
            Fill(region->path, *b);
        break;
    }
    case FillPath: {
        const QPainterPath* path = Get<QPainterPath>(flags & 0xFF);
        const auto b = BrushOf(flags, r.U32("FillPath"));
        if (path && b)
            Fill(*path, *b);
        break;
    }
    case DrawPath: {
        // The flags' low byte already names the path, so the pen's index comes from the data.
        const std::uint32_t pen = r.U32("DrawPath");
        if (const QPainterPath* path = Get<QPainterPath>(flags & 0xFF))
            Stroke(*path, pen);
        break;
    }
    case FillClosedCurve: {
        const std::uint32_t id = r.U32("curve");
        const double tension = Float(r, "curve");
        const std::uint32_t count = r.U32("curve");
        QPainterPath path
            = Curve(ReadPoints(r, count, compressed, flags & kRelative), tension, true);
        // In this record the bit that closes lines elsewhere selects the fill rule, as the curve
        // is closed anyway.
        path.setFillRule(flags & kClosed ? Qt::WindingFill : Qt::OddEvenFill);
        if (const auto b = BrushOf(flags, id))
            Fill(path, *b);
        break;
    }
    case DrawClosedCurve: {
        const double tension = Float(r, "curve");
        const std::uint32_t count = r.U32("curve");
        Stroke(Curve(ReadPoints(r, count, compressed, flags & kRelative), tension, true),
            flags & 0xFF);
        break;
    }
    case DrawCurve: {
        const double tension = Float(r, "curve");
        const std::uint32_t offset = r.U32("curve"), segments = r.U32("curve");
        const std::uint32_t count = r.U32("curve");
        // The offset picks the point to start from and the segment count how far to go. The points
        // outside that stretch still shape the tangents at its ends.
        Stroke(Curve(ReadPoints(r, count, compressed, false), tension, false, offset, segments),
            flags & 0xFF);
        break;
    }
    case DrawBeziers: {
        const std::uint32_t count = r.U32("DrawBeziers");
        const auto pts = ReadPoints(r, count, compressed, flags & kRelative);
        QPainterPath path;
        if (!pts.empty())
            path.moveTo(pts[0]);
        // Each segment takes three points after the one before it. Seven points make two segments;
        // with six, the last two cannot complete one and are ignored.
        for (std::size_t i = 1; i + 2 < pts.size(); i += 3)
            path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
        Stroke(path, flags & 0xFF);
        break;
    }
    case DrawImage:
    case DrawImagePoints:
        ImageRecord(flags, r, type == DrawImagePoints);
        break;
    case DrawString:
        StringRecord(flags, r);
        break;
    case DrawDriverString:
        DriverStringRecord(flags, r);
        break;

    case SetRenderingOrigin: {
        // Read into a variable first so that x is taken from the record before y.
        const double x = r.S32("origin");
        st_.renderingOrigin = QPointF(x, r.S32("origin"));
        break;
    }
    case SetAntiAliasMode:
        st_.antialias = flags & 1;
        break;
    case SetTextRenderingHint:
        // System default, anti-aliased or ClearType; the grid-fitted single-bit ones are not.
        st_.textAntialias = (flags & 0xFF) == 0 || (flags & 0xFF) >= 3;
        break;
    case SetInterpolationMode:
        st_.smoothImages = (flags & 0xFF) != 5; // nearest neighbour
        break;
    case SetCompositingMode:
        st_.sourceCopy = (flags & 0xFF) == 1;
        break;
    case Save:
    case BeginContainerNoParams:
    case BeginContainer: {
        QRectF dest, source;
        if (type == BeginContainer) {
            dest = ReadRect(r, false);
            source = ReadRect(r, false);
        }
        // The record's own number for this state, by which Restore finds it; it need not match the
        // position on the stack.
        const std::uint32_t index = r.U32("Save");
        if (saved_.size() >= kMaxSaveDepth)
            break;
        // Saved before the container changes anything, so restoring it undoes the container's
        // transforms along with the rest.
        saved_.emplace_back(index, st_);
        if (type == Save)
            break;
        // A container draws with a world transform of its own, below which lies the one in
        // force and, for BeginContainer, the mapping of its source box onto its destination.
        QTransform box;
        // The source box is in the container's own unit and is brought to the page's: inches at 96
        // dpi on a pixel page of scale 1 give a factor of 96.
        const double unit = UnitPixels(flags & 0xFF) / (st_.pageScale * UnitPixels(st_.pageUnit));
        source = QRectF(source.topLeft() * unit, source.size() * unit);
        // Moves the source corner to the origin, scales, then moves to the destination. From (0,
        // 0, 100, 50) onto (10, 10, 200, 100), the point (50, 25) goes to (100, 50) and then (110,
        // 60). A source without width or height leaves the mapping out, as it would divide by
        // zero.
        if (type == BeginContainer && source.width() != 0 && source.height() != 0)
            box = QTransform::fromTranslate(-source.left(), -source.top())
                * QTransform::fromScale(
                    dest.width() / source.width(), dest.height() / source.height())
                * QTransform::fromTranslate(dest.left(), dest.top());
        // The world transform in force is folded in here before the next line resets it, so these
        // two must not be swapped. World transforms set inside the container then act below it and
        // leave this one alone.
        st_.container = box * st_.world * st_.container;
        st_.world = QTransform();
        break;
    }
    case Restore:
    case EndContainer: {
        const std::uint32_t index = r.U32("Restore");
        // Searches from the newest entry and drops the match with everything saved after it: with
        // 1, 2 and 3 saved, restoring 1 empties the stack. A number that is not found changes
        // nothing.
        for (std::size_t i = saved_.size(); i-- > 0;) {
            if (saved_[i].first != index)
                continue;
            st_ = saved_[i].second;
            saved_.resize(i);
            break;
        }
        break;
    }
    case SetWorldTransform:
        st_.world = ReadMatrix(r);
        break;
    case ResetWorldTransform:
        st_.world = QTransform();
        break;
    case MultiplyWorldTransform:
    case TranslateWorldTransform:
    case ScaleWorldTransform:
    case RotateWorldTransform: {
        QTransform m;
        if (type == MultiplyWorldTransform) {
            m = ReadMatrix(r);
        } else if (type == RotateWorldTransform) {
            // Unlike Arc, this needs no change of sign: with y running down the page, a positive
            // angle turns clockwise in Qt too.
            m.rotate(Float(r, "rotate"));
        } else {
            const double x = Float(r, "transform"), y = Float(r, "transform");
            m = type == TranslateWorldTransform ? QTransform::fromTranslate(x, y)
                                                : QTransform::fromScale(x, y);
        }
        // Appended, the new transform applies after the one in force; else before it.
        st_.world = (flags & kApply) ? st_.world * m : m * st_.world;
        break;
    }
    case SetPageTransform:
        st_.pageUnit = flags & 0xFF;
        // Kept above zero by the next lines, since pen widths, font sizes and container boxes are
        // divided by it.
        st_.pageScale = Float(r, "page scale");
        if (st_.pageScale <= 0)
            st_.pageScale = 1;
        break;
    case ResetClip:
        st_.clip.reset();
        break;
    case SetClipRect: {
        QPainterPath path;
        path.addRect(ReadRect(r, false));
        // Bits 8 to 11 of the flags hold the combine mode, so 0x0100 intersects.
        Combine(path, false, (flags >> 8) & 0xF);
        break;
    }
    case SetClipPath:
        if (const QPainterPath* path = Get<QPainterPath>(flags & 0xFF))
            Combine(*path, false, (flags >> 8) & 0xF);
        break;
    case SetClipRegion:
        if (const Region* region = Get<Region>(flags & 0xFF))
            Combine(region->path, region->infinite, (flags >> 8) & 0xF);
        break;
    case OffsetClip: {
        const double dx = Float(r, "OffsetClip"), dy = Float(r, "OffsetClip");
        // The offset is a distance in world units, so the image of the origin is subtracted to
        // cancel the transform's own shift. If it doubles and adds 50, an offset of 3 maps to 56 -
        // 50 = 6. With no clip there is nothing to move.
        if (st_.clip) {
            const QTransform full = Full();
            const QPointF d = full.map(QPointF(dx, dy)) - full.map(QPointF(0, 0));
            st_.clip->translate(d);
        }
        break;
    }
    default: // the header's comments, multi-format sections and what we do not draw
        break;
    }
}

void Player::ImageRecord(std::uint16_t flags, Reader& r, bool points)
{
    const Image* image = Get<Image>(flags & 0xFF);
    // These two fields are read only to step over them to the source box.
    r.U32("image attributes");
    r.S32("image unit");
    const QRectF source = ReadRect(r, false);
    QTransform unitToWorld; // the unit square onto the destination
    if (points) {
        if (r.U32("image points") != 3)
            return;
        const auto pts = ReadPoints(r, 3, flags & kCompressed, flags & kRelative);
        // The points are where the image's top left, top right and bottom left corners go; the
        // fourth corner follows from them. The matrix takes (0, 0), (1, 0) and (0, 1) to these, so
        // the image may be turned or sheared.
        unitToWorld = QTransform(pts[1].x() - pts[0].x(), pts[1].y() - pts[0].y(),
            pts[2].x() - pts[0].x(), pts[2].y() - pts[0].y(), pts[0].x(), pts[0].y());
    } else {
        const QRectF dest = ReadRect(r, flags & kCompressed);
        unitToWorld = QTransform(dest.width(), 0, 0, dest.height(), dest.left(), dest.top());
    }
    // Tested once for both kinds of image; DrawNested divides by the width and height.
    if (!image || source.width() <= 0 || source.height() <= 0)
        return;
    if (image->emf || image->wmf) {
        DrawNested(*image, source, unitToWorld);
        return;
    }
    Prepare();
    // The image is drawn into the unit square and the matrix does the placing, so one call serves
    // a rectangle and a parallelogram alike.
    p_.setWorldTransform(unitToWorld * Full() * s_.base);
    p_.drawImage(QRectF(0, 0, 1, 1), image->bitmap, source);
}

void Player::DrawNested(const Image& image, const QRectF& source, const QTransform& unitToWorld)
{
    // The metafile's own size is its source box's unit; the part named is drawn onto the
    // destination.
    const QSizeF size = image.size();
    // The count includes this player, so the outermost draws at 1 and nesting stops once it passes
    // the limit.
    if (size.isEmpty() || tNesting > kMaxNesting)
        return;
    Prepare();
    // Takes the source box to the unit square, which `unitToWorld` then lays onto the destination.
    // With a source from x = 50 and 100 wide, 50 goes to 0 and 150 to 1.
    const QTransform toUnit = QTransform::fromTranslate(-source.left(), -source.top())
        * QTransform::fromScale(1 / source.width(), 1 / source.height());
    // Playing the metafile changes the painter's state, which is put back afterwards.
    p_.save();
    p_.setWorldTransform(toUnit * unitToWorld * Full() * s_.base);
    // Rounded to whole pixels, but at least one each way, so a tiny metafile still has a box to
    // play in.
    const TRect box = Rect(0, 0, std::max(1, int(std::lround(size.width()))),
        std::max(1, int(std::lround(size.height()))));
    if (image.emf)
        image.emf->PlayOn(p_, box);
    else
        wmf::PlayMetafile(*image.wmf, p_, box);
    p_.restore();
}

// Returns the face and style, with the em size in world units through `emWorld`. The font's own
// size is left to the callers, which set it in pixels once they know the scale of the drawing.
QFont Player::MakeFont(const Font& f, double& emWorld) const
{
    const double page = st_.pageScale * UnitPixels(st_.pageUnit);
    emWorld = f.unit == 0 ? f.emSize : f.emSize * UnitPixels(f.unit) / page;
    QFont font;
    font.setFamilies(wmf::FaceFamilies(f.family, 0));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    return font;
}

void Player::StringRecord(std::uint16_t flags, Reader& r)
{
    const Font* font = Get<Font>(flags & 0xFF);
    const auto brush = BrushOf(flags, r.U32("DrawString"));
    const StringFormat* format = Get<StringFormat>(r.U32("DrawString"));
    const std::uint32_t length = std::min(r.U32("DrawString"), kMaxTextLength);
    const QRectF layout = ReadRect(r, false);
    // Two bytes per UTF-16 unit, checked before the loop starts to build the text.
    r.Need(std::uint64_t(length) * 2, "DrawString");
    QString text;
    for (std::uint32_t i = 0; i < length; ++i)
        text.append(QChar(char16_t(r.U16("DrawString"))));
    if (!font || !brush || text.isEmpty())
        return;
    double em = 0;
    QFont qf = MakeFont(*font, em);
    Prepare();
    // Text is laid out at its size on the target, then scaled back to the world's units, so
    // small world units keep the face's own shapes and spacing.
    const double scale = std::sqrt(std::abs(Full().determinant()));
    // A transform that flattens everything has scale 0, by which the next steps would divide.
    if (scale <= 0 || em <= 0)
        return;
    // Whole pixels between 1 and 4096. A font of 12 points on an inch page at 96 dpi has an em of
    // 0.1667, which times 96 gives 16.
    qf.setPixelSize(std::max(1, int(std::lround(std::min(em * scale, 4096.0)))));
    p_.setWorldTransform(QTransform::fromScale(1 / scale, 1 / scale) * Full() * s_.base);
    p_.setFont(wmf::SettledFont(qf, text));
    p_.setPen(QPen(MakeBrush(*brush), 0));
    int align = Qt::TextDontClip;
    const int h = format ? format->align : 0, v = format ? format->lineAlign : 0;
    align |= h == 1 ? Qt::AlignHCenter : h == 2 ? Qt::AlignRight : Qt::AlignLeft;
    align |= v == 1 ? Qt::AlignVCenter : v == 2 ? Qt::AlignBottom : Qt::AlignTop;
    // The box grows by the factor the painter's transform shrinks by, so the two cancel: at scale
    // 2 a layout 100 wide is laid out in 200 and still covers 100 world units.
    const QRectF box(layout.topLeft() * scale, layout.size() * scale);
    // A box without width gives no limit to break lines at, and the format's no-wrap flag forbids
    // it.
    if (box.width() > 0 && !(format && (format->flags & 0x1000)))
        align |= Qt::TextWordWrap;
    p_.drawText(box, align, text);
}

void Player::DriverStringRecord(std::uint16_t flags, Reader& r)
{
    const Font* font = Get<Font>(flags & 0xFF);
    const auto brush = BrushOf(flags, r.U32("DrawDriverString"));
    const std::uint32_t options = r.U32("DrawDriverString");
    const std::uint32_t matrixPresent = r.U32("DrawDriverString");
    const std::uint32_t count = std::min(r.U32("DrawDriverString"), kMaxTextLength);
    // Ten bytes a glyph: a two-byte code and a position of two four-byte floats. The codes are
    // stored together, followed by the positions.
    r.Need(std::uint64_t(count) * 10, "DrawDriverString");
    std::vector<std::uint16_t> glyphs;
    for (std::uint32_t i = 0; i < count; ++i)
        glyphs.push_back(r.U16("DrawDriverString"));
    std::vector<QPointF> positions;
    for (std::uint32_t i = 0; i < count; ++i)
        positions.push_back(ReadPoint(r, false));
    const QTransform matrix = matrixPresent ? ReadMatrix(r) : QTransform();
    // Also guarantees that `positions[0]` exists further down, as both lists have the same length.
    if (!font || !brush || glyphs.empty())
        return;
    double em = 0;
    QFont qf = MakeFont(*font, em);
    // The record's own matrix applies before the world transform, so it counts towards the size
    // the glyphs are made at.
    const double scale = std::sqrt(std::abs((matrix * Full()).determinant()));
    if (scale <= 0 || em <= 0)
        return;
    qf.setPixelSize(std::max(1, int(std::lround(std::min(em * scale, 4096.0)))));
    const bool characters = options & 1; // CmapLookup: the codes are characters
    // A raw font draws its own glyphs only: no fallback list is built for it.
    qf.setStyleStrategy(QFont::NoFontMerging);
    const QRawFont raw = QRawFont::fromFont(qf);
    if (!raw.isValid())
        return; // the painter would fault on a face without its glyphs
    // Glyph numbers belong to the writer's face: in another they are other letters.
    if (!characters
        && QFontInfo(qf).family().compare(font->family.trimmed(), Qt::CaseInsensitive) != 0)
        return;
    Prepare();
    p_.setWorldTransform(QTransform::fromScale(1 / scale, 1 / scale) * matrix * Full() * s_.base);
    p_.setPen(QPen(MakeBrush(*brush), 0));
    QVector<quint32> indexes;
    QVector<QPointF> at;
    if (characters) {
        QString text;
        for (std::uint16_t g : glyphs)
            text.append(QChar(char16_t(g)));
        // Goes in as the room available and comes back as the number of glyphs, which is smaller
        // when two surrogates make one character. The list is then cut to it.
        int n = int(text.size());
        indexes.resize(n);
        if (!raw.glyphIndexesForChars(text.constData(), n, indexes.data(), &n))
            return;
        indexes.resize(n);
        if (indexes.empty())
            return;
    } else {
        indexes = QVector<quint32>(glyphs.begin(), glyphs.end());
    }
    // With realized advances only the first position is given; the face spaces the rest.
    const bool realized = options & 4;
    // Measured at the font's pixel size, so the advances are already in scaled units, while the
    // stored positions still have to be multiplied by the scale.
    QVector<QPointF> advances = raw.advancesForGlyphIndexes(indexes);
    QPointF pen = positions[0] * scale;
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        // With realized advances, a first position of 10, scale 2 and advances of 8, the glyphs
        // stand at 20, 28 and 36. Otherwise each takes its own position, and the advance serves
        // only where positions run out.
        if (!realized && std::size_t(i) < positions.size())
            pen = positions[std::size_t(i)] * scale;
        at.append(pen);
        if (i < advances.size())
            pen += advances[i];
    }
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(indexes);
    run.setPositions(at);
    // A raw font holds bare glyphs, so the lines under and through the text have to be asked for
    // on the run.
    run.setUnderline(font->underline);
    run.setStrikeOut(font->strikeOut);
    p_.drawGlyphRun(QPointF(0, 0), run);
}

} // namespace emfplus
