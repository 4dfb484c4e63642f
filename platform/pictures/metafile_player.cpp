#include "platform/pictures/metafile_player.h"

#include "platform/graphics/gdi_geometry.h"
#include "platform/pictures/bmp_format.h"
#include "platform/pictures/metafile_raster.h"
#include "platform/pictures/wmf_records.h"

#include <QPaintEngine>

namespace wmf {

namespace {
constexpr int kMaxSaveDepth = 1024;
}

MetafilePlayer::MetafilePlayer(const TMetafile& mf, QPainter& painter, const TRect& rect)
    : mf_(mf)
    , p_(painter)
    , target_(rect.ToQRect())
{
    objects_.resize(std::size_t(std::max(0, mf.ObjectCount())));
    const QRect frame = mf.Frame();
    dc_.winOrg = frame.topLeft();
    dc_.winExt = QSizeF(frame.width(), frame.height());
    dc_.vpOrg = QPointF(0, 0);
    dc_.vpExt = QSizeF(std::max(1, mf.Width()), std::max(1, mf.Height()));
    dc_.mapMode = 8; // MM_ANISOTROPIC: the frame fills the target
    base_ = p_.worldTransform();
    UpdateTransform();
}

void MetafilePlayer::Play()
{
    for (const auto& rec : mf_.Records()) {
        Reader r(mf_.Data().subspan(rec.offset, rec.size), "metafile record");
        try {
            Record(rec.function, r);
        } catch (const EInvalidGraphic&) {
            // A short or damaged record is skipped like an unknown one.
        }
    }
}

void MetafilePlayer::UpdateTransform()
{
    double wx = dc_.winExt.width(), wy = dc_.winExt.height();
    double vx = dc_.vpExt.width(), vy = dc_.vpExt.height();
    if (wx == 0)
        wx = 1;
    if (wy == 0)
        wy = 1;
    double ax = vx / wx, ay = vy / wy;
    if (dc_.mapMode == 7) { // MM_ISOTROPIC: equal scales, the smaller one
        const double m = std::min(std::abs(ax), std::abs(ay));
        ax = std::copysign(m, ax);
        ay = std::copysign(m, ay);
    }
    // Picture units to the target rectangle.
    const double fx = double(target_.width()) / std::max(1, mf_.Width());
    const double fy = double(target_.height()) / std::max(1, mf_.Height());
    sx_ = ax * fx;
    sy_ = ay * fy;
    tx_ = target_.left() + (dc_.vpOrg.x() - dc_.winOrg.x() * ax) * fx;
    ty_ = target_.top() + (dc_.vpOrg.y() - dc_.winOrg.y() * ay) * fy;
}

QRectF MetafilePlayer::MapRect(double l, double t, double r, double b) const
{
    return QRectF(Map(l, t), Map(r, b)).normalized();
}

QRgb MetafilePlayer::Rgb(std::uint32_t ref) const
{
    if ((ref >> 24) == 1) { // PALETTEINDEX
        const std::size_t i = ref & 0xFFFF;
        if (dc_.palette && i < dc_.palette->colors.size())
            return qRgb(qRed(dc_.palette->colors[i]), qGreen(dc_.palette->colors[i]),
                qBlue(dc_.palette->colors[i]));
        return qRgb(0, 0, 0);
    }
    return qRgb(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

QPen MetafilePlayer::MakePen() const
{
    if (PenNull())
        return QPen(Qt::NoPen);
    QPen pen(Color(dc_.pen.color));
    const double w = PenWidth();
    pen.setWidthF(w);
    pen.setCosmetic(true);
    // Styled lines exist only for thin pens; wider ones draw solid.
    if (w <= 1) {
        switch (dc_.pen.style & 0xF) {
        case 1:
            pen.setStyle(Qt::DashLine);
            break;
        case 2:
            pen.setStyle(Qt::DotLine);
            break;
        case 3:
            pen.setStyle(Qt::DashDotLine);
            break;
        case 4:
            pen.setStyle(Qt::DashDotDotLine);
            break;
        default:
            break;
        }
        pen.setCapStyle(Qt::FlatCap);
    } else {
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    return pen;
}

QBrush MetafilePlayer::MakeBrush(const WBrush& b) const
{
    switch (b.style) {
    case 1:
        return Qt::NoBrush;
    case 2:
        return QBrush(Color(b.color), HatchStyle(b.hatch));
    case 3:
    case 5:
        if (!b.pattern.isNull())
            return QBrush(b.pattern);
        return QBrush(Color(b.color));
    default:
        return QBrush(Color(b.color));
    }
}

const QPen& MetafilePlayer::CurrentPen()
{
    MadePen& m = madePen_;
    const double width = PenWidth();
    const QRgb rgb = Rgb(dc_.pen.color);
    if (!m.valid || m.style != dc_.pen.style || m.width != width || m.rgb != rgb) {
        m = { true, dc_.pen.style, width, rgb, MakePen() };
    }
    return m.pen;
}

const QBrush& MetafilePlayer::CurrentBrush()
{
    MadeBrush& m = madeBrush_;
    const WBrush& b = dc_.brush;
    const QRgb rgb = Rgb(b.color);
    const qint64 pattern = b.pattern.isNull() ? 0 : b.pattern.cacheKey();
    if (!m.valid || m.style != b.style || m.hatch != b.hatch || m.rgb != rgb
        || m.pattern != pattern) {
        m = { true, b.style, b.hatch, rgb, pattern, MakeBrush(b) };
    }
    return m.brush;
}

const QBrush& MetafilePlayer::Background()
{
    MadeBrush& m = madeBackground_;
    const QRgb rgb = Rgb(dc_.bkColor);
    if (!m.valid || m.rgb != rgb)
        m = { true, 0, 0, rgb, 0, QBrush(QColor(rgb)) };
    return m.brush;
}

void MetafilePlayer::Prepare(bool fill, bool stroke)
{
    drew_ = true;
    // The painter compares before it changes anything but its transform and its hints;
    // those are set only when they differ (text drawing moves the transform).
    if (!p_.worldMatrixEnabled() || p_.worldTransform() != base_)
        p_.setWorldTransform(base_);
    if (p_.testRenderHint(QPainter::Antialiasing))
        p_.setRenderHint(QPainter::Antialiasing, false);
    static const QPen noPen(Qt::NoPen);
    static const QBrush noBrush(Qt::NoBrush);
    p_.setPen(stroke ? CurrentPen() : noPen);
    p_.setBrush(fill ? CurrentBrush() : noBrush);
    p_.setBackgroundMode(dc_.bkMode == 2 ? Qt::OpaqueMode : Qt::TransparentMode);
    p_.setBackground(Background());
    ApplyRop2();
    ApplyClip();
}

void MetafilePlayer::ApplyRop2()
{
    QPainter::CompositionMode m = QPainter::CompositionMode_SourceOver;
    switch (dc_.rop2) {
    case 2:
        m = QPainter::RasterOp_NotSourceAndNotDestination;
        break;
    case 3:
        m = QPainter::RasterOp_NotSourceAndDestination;
        break;
    case 4:
        m = QPainter::RasterOp_NotSource;
        break;
    case 5:
        m = QPainter::RasterOp_SourceAndNotDestination;
        break;
    case 6:
        m = QPainter::RasterOp_NotDestination;
        break;
    case 7:
        m = QPainter::RasterOp_SourceXorDestination;
        break;
    case 8:
        m = QPainter::RasterOp_NotSourceOrNotDestination;
        break;
    case 9:
        m = QPainter::RasterOp_SourceAndDestination;
        break;
    case 10:
        m = QPainter::RasterOp_NotSourceXorDestination;
        break;
    case 12:
        m = QPainter::RasterOp_NotSourceOrDestination;
        break;
    case 14:
        m = QPainter::RasterOp_SourceOrNotDestination;
        break;
    case 15:
        m = QPainter::RasterOp_SourceOrDestination;
        break;
    case 1:
        m = QPainter::RasterOp_ClearDestination;
        break;
    case 16:
        m = QPainter::RasterOp_SetDestination;
        break;
    default:
        break;
    }
    SetComposition(m);
}

void MetafilePlayer::SetComposition(QPainter::CompositionMode m)
{
    // Raster operations exist only on raster devices.
    if (m >= QPainter::RasterOp_SourceOrDestination
        && !p_.paintEngine()->hasFeature(QPaintEngine::RasterOpModes))
        m = QPainter::CompositionMode_SourceOver;
    p_.setCompositionMode(m);
}

void MetafilePlayer::ApplyClip()
{
    // Setting a clip region is costly; most records draw under the same one.
    if (clipApplied_ && appliedClip_ == dc_.clip)
        return;
    clipApplied_ = true;
    appliedClip_ = dc_.clip;
    QRegion clip(target_);
    if (dc_.clip)
        clip &= *dc_.clip;
    p_.setClipRegion(clip);
}

QRectF MetafilePlayer::ShapeBox(const QRectF& box) const
{
    // Pictures tile pen-less fills edge to edge; filling the whole box keeps them free of
    // the one-pixel seams that GDI's smaller pen-less fill would leave, as other players do.
    if (PenNull())
        return box;
    return gdi::OutlineRect(box, PenWidth(), (dc_.pen.style & 0xF) == 6);
}

void MetafilePlayer::AddObject(WObject obj)
{
    std::size_t slot;
    if (!freed_.empty()) {
        slot = freed_.top();
        freed_.pop();
    } else if (unused_ < objects_.size()) {
        slot = unused_++;
    } else {
        return; // the table is full: the object is dropped
    }
    objects_[slot] = std::move(obj);
}

void MetafilePlayer::DeleteObject(unsigned index)
{
    if (index >= objects_.size() || std::holds_alternative<std::monostate>(objects_[index]))
        return;
    objects_[index] = std::monostate {};
    freed_.push(index);
}

void MetafilePlayer::Select(unsigned index)
{
    if (index >= objects_.size())
        return;
    const WObject& o = objects_[index];
    if (auto* pen = std::get_if<WPen>(&o))
        dc_.pen = *pen;
    else if (auto* brush = std::get_if<WBrush>(&o))
        dc_.brush = *brush;
    else if (auto* font = std::get_if<WFont>(&o))
        dc_.font = *font;
    else if (auto* region = std::get_if<WRegion>(&o))
        SetClipFromRegion(region->region);
}

QRegion MetafilePlayer::MapRegion(const QRegion& logical) const
{
    QRegion out;
    for (const QRect& r : logical)
        out += MapRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height())
                   .toAlignedRect();
    return out;
}

std::vector<QPointF> MetafilePlayer::ReadPoints(Reader& r, std::size_t count)
{
    r.Need(count * 4, "points");
    std::vector<QPointF> pts;
    pts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double x = r.S16("points");
        const double y = r.S16("points");
        pts.emplace_back(x, y);
    }
    return pts;
}

QPolygonF MetafilePlayer::MapPoints(const std::vector<QPointF>& pts) const
{
    QPolygonF poly;
    poly.reserve(qsizetype(pts.size()));
    for (const auto& pt : pts)
        poly << Map(pt.x(), pt.y());
    return poly;
}

void MetafilePlayer::Record(std::uint16_t fn, Reader& r)
{
    switch (fn) {
    case META_SAVEDC:
        if (saved_.size() < std::size_t(kMaxSaveDepth))
            saved_.push_back(dc_);
        break;
    case META_RESTOREDC: {
        const int n = r.S16("RestoreDC");
        std::size_t level;
        if (n < 0) {
            if (std::size_t(-n) > saved_.size())
                break;
            level = saved_.size() - std::size_t(-n);
        } else {
            if (n == 0 || std::size_t(n) > saved_.size())
                break;
            level = std::size_t(n) - 1;
        }
        dc_ = saved_[level];
        saved_.resize(level);
        UpdateTransform();
        break;
    }
    case META_SETMAPMODE:
        dc_.mapMode = r.U16("SetMapMode");
        UpdateTransform();
        break;
    case META_SETWINDOWORG: {
        const double y = r.S16("SetWindowOrg");
        dc_.winOrg = QPointF(r.S16("SetWindowOrg"), y);
        UpdateTransform();
        break;
    }
    case META_SETWINDOWEXT: {
        const double y = r.S16("SetWindowExt");
        dc_.winExt = QSizeF(r.S16("SetWindowExt"), y);
        UpdateTransform();
        break;
    }
    case META_SETVIEWPORTORG: {
        const double y = r.S16("SetViewportOrg");
        dc_.vpOrg = QPointF(r.S16("SetViewportOrg"), y);
        UpdateTransform();
        break;
    }
    case META_SETVIEWPORTEXT: {
        const double y = r.S16("SetViewportExt");
        dc_.vpExt = QSizeF(r.S16("SetViewportExt"), y);
        UpdateTransform();
        break;
    }
    case META_OFFSETWINDOWORG: {
        const double y = r.S16("OffsetWindowOrg");
        dc_.winOrg += QPointF(r.S16("OffsetWindowOrg"), y);
        UpdateTransform();
        break;
    }
    case META_OFFSETVIEWPORTORG: {
        const double y = r.S16("OffsetViewportOrg");
        dc_.vpOrg += QPointF(r.S16("OffsetViewportOrg"), y);
        UpdateTransform();
        break;
    }
    case META_SCALEWINDOWEXT:
    case META_SCALEVIEWPORTEXT: {
        const double yDen = r.S16("ScaleExt"), yNum = r.S16("ScaleExt");
        const double xDen = r.S16("ScaleExt"), xNum = r.S16("ScaleExt");
        if (xDen == 0 || yDen == 0)
            break;
        QSizeF& ext = fn == META_SCALEWINDOWEXT ? dc_.winExt : dc_.vpExt;
        ext = QSizeF(std::trunc(ext.width() * xNum / xDen), std::trunc(ext.height() * yNum / yDen));
        UpdateTransform();
        break;
    }
    case META_SETBKCOLOR:
        dc_.bkColor = r.U32("SetBkColor");
        break;
    case META_SETTEXTCOLOR:
        dc_.textColor = r.U32("SetTextColor");
        break;
    case META_SETBKMODE:
        dc_.bkMode = r.U16("SetBkMode");
        break;
    case META_SETROP2:
        dc_.rop2 = r.U16("SetROP2");
        break;
    case META_SETPOLYFILLMODE:
        dc_.polyFillMode = r.U16("SetPolyFillMode");
        break;
    case META_SETTEXTALIGN:
        dc_.textAlign = r.U16("SetTextAlign");
        break;
    case META_SETTEXTCHAREXTRA:
        dc_.charExtra = r.S16("SetTextCharExtra");
        break;

    case META_CREATEPENINDIRECT: {
        WPen pen;
        pen.style = r.U16("CreatePen");
        pen.width = r.S16("CreatePen");
        r.S16("CreatePen");
        pen.color = r.U32("CreatePen");
        AddObject(pen);
        break;
    }
    case META_CREATEBRUSHINDIRECT: {
        WBrush brush;
        brush.style = r.U16("CreateBrush");
        brush.color = r.U32("CreateBrush");
        brush.hatch = r.U16("CreateBrush");
        AddObject(brush);
        break;
    }
    case META_DIBCREATEPATTERNBRUSH: {
        WBrush brush;
        r.U16("pattern brush");
        const std::uint16_t usage = r.U16("pattern brush");
        brush.style = 5;
        DibOptions options;
        if (usage == 1 && dc_.palette)
            options.paletteIndices = &dc_.palette->colors;
        try {
            brush.pattern = DecodeDib(r.Rest(), "pattern brush", options).image;
        } catch (const EInvalidGraphic&) {
            brush.style = 0; // still takes its slot, so later indices stay right
        }
        AddObject(brush);
        break;
    }
    case META_CREATEPATTERNBRUSH: {
        WBrush brush;
        brush.style = 3;
        try {
            brush.pattern = ReadBitmap16(r, true);
        } catch (const EInvalidGraphic&) {
            brush.style = 0;
        }
        AddObject(brush);
        break;
    }
    case META_CREATEFONTINDIRECT: {
        WFont f;
        f.height = r.S16("CreateFont");
        f.width = r.S16("CreateFont");
        f.escapement = r.S16("CreateFont");
        r.S16("CreateFont");
        f.weight = r.S16("CreateFont");
        f.italic = r.U8("CreateFont") != 0;
        f.underline = r.U8("CreateFont") != 0;
        f.strikeOut = r.U8("CreateFont") != 0;
        f.charset = r.U8("CreateFont");
        r.Skip(3, "CreateFont");
        f.pitchAndFamily = r.U8("CreateFont");
        while (r.Remaining() > 0 && f.face.size() < 32) {
            const char c = char(r.U8("CreateFont"));
            if (c == 0)
                break;
            f.face.push_back(c);
        }
        AddObject(f);
        break;
    }
    case META_CREATEPALETTE: {
        WPalette pal;
        r.U16("CreatePalette");
        const std::size_t n = r.U16("CreatePalette");
        r.Need(n * 4, "CreatePalette");
        for (std::size_t i = 0; i < n; ++i) {
            const auto e = r.Bytes(4, "CreatePalette");
            pal.colors.push_back(qRgb(e[0], e[1], e[2]));
        }
        AddObject(pal);
        break;
    }
    case META_CREATEREGION:
        AddObject(WRegion { ReadRegion(r) });
        break;
    case META_SELECTOBJECT:
        Select(r.U16("SelectObject"));
        break;
    case META_SELECTPALETTE: {
        const unsigned i = r.U16("SelectPalette");
        if (i < objects_.size())
            if (auto* pal = std::get_if<WPalette>(&objects_[i]))
                dc_.palette = std::make_shared<const WPalette>(*pal);
        break;
    }
    case META_DELETEOBJECT: {
        DeleteObject(r.U16("DeleteObject"));
        break;
    }
    case META_SELECTCLIPREGION: {
        const unsigned i = r.U16("SelectClipRgn");
        const WRegion* region = i < objects_.size() ? std::get_if<WRegion>(&objects_[i]) : nullptr;
        if (region)
            SetClipFromRegion(region->region);
        else
            dc_.clip.reset();
        break;
    }
    case META_INTERSECTCLIPRECT:
    case META_EXCLUDECLIPRECT: {
        const double b = r.S16("clip rect"), rt = r.S16("clip rect"), t = r.S16("clip rect"),
                     l = r.S16("clip rect");
        const QRegion box(MapRect(l, t, rt, b).toAlignedRect());
        const QRegion current = dc_.clip ? *dc_.clip : QRegion(target_);
        dc_.clip = fn == META_INTERSECTCLIPRECT ? current & box : current - box;
        break;
    }
    case META_OFFSETCLIPRGN: {
        const double y = r.S16("OffsetClipRgn"), x = r.S16("OffsetClipRgn");
        if (dc_.clip)
            dc_.clip->translate(int(std::lround(x * sx_)), int(std::lround(y * sy_)));
        break;
    }

    default:
        Draw(fn, r);
        break;
    }
}

QRegion MetafilePlayer::ReadRegion(Reader& r)
{
    r.Skip(2 + 2 + 4 + 2, "CreateRegion");
    const std::size_t scans = r.U16("CreateRegion");
    r.Skip(2 + 8, "CreateRegion");
    QRegion region;
    std::vector<QRect> rects;
    for (std::size_t s = 0; s < scans; ++s) {
        const std::size_t count = r.U16("region scan");
        const int top = r.S16("region scan"), bottom = r.S16("region scan");
        r.Need(count * 2 + 2, "region scan");
        for (std::size_t i = 0; i + 1 < count; i += 2) {
            const int left = r.S16("region scan"), right = r.S16("region scan");
            if (right > left && bottom > top)
                rects.emplace_back(left, top, right - left, bottom - top);
        }
        if (count & 1)
            r.U16("region scan");
        r.U16("region scan");
    }
    region.setRects(rects.data(), int(rects.size()));
    return region;
}

bool PlayMetafile(const TMetafile& mf, QPainter& painter, const TRect& rect)
{
    MetafilePlayer player(mf, painter, rect);
    player.Play();
    return player.Drew();
}

} // namespace wmf
