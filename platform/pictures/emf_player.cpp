#include "platform/pictures/emf_player.h"

#include "platform/pictures/metafile_raster.h"

#include <QPaintEngine>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace emf {

namespace {
constexpr std::size_t kMaxSaveDepth = 1024;
constexpr double kCoordLimit = 1.0e6; // far outside any target
constexpr std::uint32_t kStock = 0x80000000u;

QTransform ReadXform(Reader& r)
{
    const double m11 = ReadFloat(r, "transform"), m12 = ReadFloat(r, "transform");
    const double m21 = ReadFloat(r, "transform"), m22 = ReadFloat(r, "transform");
    const double dx = ReadFloat(r, "transform"), dy = ReadFloat(r, "transform");
    return QTransform(m11, m12, m21, m22, dx, dy);
}

// The length of a logical unit of the fixed mapping modes, in millimetres.
double MillimetresPerUnit(int mapMode)
{
    switch (mapMode) {
    case 2: // MM_LOMETRIC
        return 0.1;
    case 3: // MM_HIMETRIC
        return 0.01;
    case 4: // MM_LOENGLISH
        return 0.254;
    case 5: // MM_HIENGLISH
        return 0.0254;
    case 6: // MM_TWIPS
        return 25.4 / 1440;
    default:
        return 0;
    }
}
} // namespace

EnhMetafilePlayer::EnhMetafilePlayer(const TEnhMetafile& mf, QPainter& painter, const TRect& rect)
    : mf_(mf)
    , p_(painter)
    , target_(rect.ToQRect())
{
    objects_.resize(std::size_t(std::max(1, mf.HandleCount())));
    const QRectF frame = mf.DeviceFrame();
    fit_ = QTransform::fromTranslate(-frame.left(), -frame.top())
        * QTransform::fromScale(target_.width() / frame.width(), target_.height() / frame.height())
        * QTransform::fromTranslate(target_.left(), target_.top());
    base_ = p_.worldTransform();
    UpdateTransform();
}

void EnhMetafilePlayer::Play()
{
    for (const auto& rec : mf_.Records()) {
        Reader r(mf_.Data().subspan(rec.offset, rec.size), "enhanced metafile record");
        try {
            r.Skip(8, "record");
            Record(rec.type, r);
        } catch (const EInvalidGraphic&) {
            // A short or damaged record is skipped like an unknown one.
        }
    }
}

void EnhMetafilePlayer::UpdateTransform()
{
    double ax = 1, ay = 1;
    if (const double mm = MillimetresPerUnit(dc_.mapMode); mm > 0) {
        ax = mm * mf_.PixelsPerMillimetreX();
        ay = -mm * mf_.PixelsPerMillimetreY(); // these modes count y upwards
    } else if (dc_.mapMode == 7 || dc_.mapMode == 8) {
        const double wx = dc_.winExt.width() == 0 ? 1 : dc_.winExt.width();
        const double wy = dc_.winExt.height() == 0 ? 1 : dc_.winExt.height();
        ax = dc_.vpExt.width() / wx;
        ay = dc_.vpExt.height() / wy;
        if (dc_.mapMode == 7) { // MM_ISOTROPIC: equal scales, the smaller one
            const double m = std::min(std::abs(ax), std::abs(ay));
            ax = std::copysign(m, ax);
            ay = std::copysign(m, ay);
        }
    }
    const QTransform page(
        ax, 0, 0, ay, dc_.vpOrg.x() - dc_.winOrg.x() * ax, dc_.vpOrg.y() - dc_.winOrg.y() * ay);
    xf_ = dc_.world * page * fit_;
}

QPointF EnhMetafilePlayer::Map(QPointF logical) const
{
    const QPointF d = xf_.map(logical);
    return { std::clamp(d.x(), -kCoordLimit, kCoordLimit),
        std::clamp(d.y(), -kCoordLimit, kCoordLimit) };
}

QColor EnhMetafilePlayer::Color(std::uint32_t ref) const
{
    if ((ref >> 24) == 1) { // PALETTEINDEX
        const std::size_t i = ref & 0xFFFF;
        if (dc_.palette && i < dc_.palette->colors.size())
            return QColor(dc_.palette->colors[i]);
        return Qt::black;
    }
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

double EnhMetafilePlayer::PenWidth() const
{
    // A cosmetic pen is one pixel whatever the mapping; a geometric one scales with it.
    if (!(dc_.pen.style & 0x00010000) && dc_.pen.width <= 1)
        return 1;
    // Wider than the target it would only cover it; a hostile width must not reach the stroker.
    const double scale = std::sqrt(std::abs(xf_.determinant()));
    const double cap = 4.0 * std::max(target_.width(), target_.height()) + 16;
    return std::clamp(std::round(dc_.pen.width * scale), 1.0, cap);
}

QPen EnhMetafilePlayer::MakePen() const
{
    if (PenNull())
        return QPen(Qt::NoPen);
    QPen pen(Color(dc_.pen.color));
    const double w = PenWidth();
    pen.setWidthF(w);
    pen.setCosmetic(true);
    static constexpr Qt::PenStyle kStyles[]
        = { Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine };
    const std::uint32_t style = dc_.pen.style & 0xF;
    if (style < 5)
        pen.setStyle(kStyles[style]);
    switch (dc_.pen.style & 0xF00) {
    case 0x100:
        pen.setCapStyle(Qt::SquareCap);
        break;
    case 0x200:
        pen.setCapStyle(Qt::FlatCap);
        break;
    default:
        pen.setCapStyle(w <= 1 ? Qt::FlatCap : Qt::RoundCap);
        break;
    }
    switch (dc_.pen.style & 0xF000) {
    case 0x1000:
        pen.setJoinStyle(Qt::BevelJoin);
        break;
    case 0x2000:
        pen.setJoinStyle(Qt::MiterJoin);
        break;
    default:
        pen.setJoinStyle(Qt::RoundJoin);
        break;
    }
    return pen;
}

QBrush EnhMetafilePlayer::MakeBrush(const Brush& b) const
{
    switch (b.style) {
    case 1:
        return Qt::NoBrush;
    case 2:
        return QBrush(Color(b.color), wmf::HatchStyle(b.hatch));
    case 3:
    case 5:
    case 6:
        if (!b.pattern.isNull())
            return QBrush(b.pattern);
        return QBrush(Color(b.color));
    default:
        return QBrush(Color(b.color));
    }
}

void EnhMetafilePlayer::Prepare(bool fill, bool stroke)
{
    drew_ = true;
    p_.setWorldTransform(base_);
    p_.setRenderHint(QPainter::Antialiasing, false);
    p_.setPen(stroke ? MakePen() : QPen(Qt::NoPen));
    p_.setBrush(fill ? MakeBrush(dc_.brush) : QBrush(Qt::NoBrush));
    p_.setBackgroundMode(dc_.bkMode == 2 ? Qt::OpaqueMode : Qt::TransparentMode);
    p_.setBackground(Color(dc_.bkColor));
    static constexpr QPainter::CompositionMode kRop2[] = {
        QPainter::CompositionMode_SourceOver, // (none)
        QPainter::RasterOp_ClearDestination, // R2_BLACK
        QPainter::RasterOp_NotSourceAndNotDestination, // R2_NOTMERGEPEN
        QPainter::RasterOp_NotSourceAndDestination, // R2_MASKNOTPEN
        QPainter::RasterOp_NotSource, // R2_NOTCOPYPEN
        QPainter::RasterOp_SourceAndNotDestination, // R2_MASKPENNOT
        QPainter::RasterOp_NotDestination, // R2_NOT
        QPainter::RasterOp_SourceXorDestination, // R2_XORPEN
        QPainter::RasterOp_NotSourceOrNotDestination, // R2_NOTMASKPEN
        QPainter::RasterOp_SourceAndDestination, // R2_MASKPEN
        QPainter::RasterOp_NotSourceXorDestination, // R2_NOTXORPEN
        QPainter::CompositionMode_Destination, // R2_NOP
        QPainter::RasterOp_NotSourceOrDestination, // R2_MERGENOTPEN
        QPainter::CompositionMode_SourceOver, // R2_COPYPEN
        QPainter::RasterOp_SourceOrNotDestination, // R2_MERGEPENNOT
        QPainter::RasterOp_SourceOrDestination, // R2_MERGEPEN
        QPainter::RasterOp_SetDestination, // R2_WHITE
    };
    SetComposition(
        dc_.rop2 >= 1 && dc_.rop2 <= 16 ? kRop2[dc_.rop2] : QPainter::CompositionMode_SourceOver);
    ApplyClip();
}

void EnhMetafilePlayer::SetComposition(QPainter::CompositionMode m)
{
    // Raster operations exist only on raster devices.
    if (m >= QPainter::RasterOp_SourceOrDestination
        && !p_.paintEngine()->hasFeature(QPaintEngine::RasterOpModes))
        m = QPainter::CompositionMode_SourceOver;
    p_.setCompositionMode(m);
}

void EnhMetafilePlayer::ApplyClip()
{
    QRegion clip(target_);
    if (dc_.clip)
        clip &= *dc_.clip;
    p_.setClipRegion(clip);
}

void EnhMetafilePlayer::SetClip(const QRegion& region, int mode)
{
    const QRegion current = dc_.clip ? *dc_.clip : QRegion(target_);
    switch (mode) {
    case 1: // RGN_AND
        dc_.clip = current & region;
        break;
    case 2: // RGN_OR
        dc_.clip = current | region;
        break;
    case 3: // RGN_XOR
        dc_.clip = current ^ region;
        break;
    case 4: // RGN_DIFF
        dc_.clip = current - region;
        break;
    default: // RGN_COPY
        dc_.clip = region;
        break;
    }
}

QRegion EnhMetafilePlayer::ReadRegion(Reader& r, std::uint32_t bytes) const
{
    // A region's rectangles are in the reference device's pixels.
    r.Need(bytes, "region");
    r.Skip(8, "region");
    const std::uint32_t count = r.U32("region");
    r.Skip(4 + 16, "region");
    r.Need(std::uint64_t(count) * 16, "region");
    std::vector<QRect> rects;
    rects.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto rc = r.Read<RectL>("region");
        const QRectF d
            = fit_.mapRect(QRectF(QPointF(rc.left, rc.top), QPointF(rc.right, rc.bottom)));
        if (!d.isEmpty())
            rects.push_back(d.toAlignedRect().intersected(target_.adjusted(-1, -1, 1, 1)));
    }
    QRegion region;
    region.setRects(rects.data(), int(rects.size()));
    return region;
}

void EnhMetafilePlayer::AddObject(std::uint32_t index, Object obj)
{
    // Index 0 is the metafile itself; others beyond the header's table are dropped.
    if (index == 0 || index >= objects_.size())
        return;
    objects_[index] = std::move(obj);
}

void EnhMetafilePlayer::Select(std::uint32_t index)
{
    if (index & kStock) {
        switch (index & ~kStock) {
        case 0: // WHITE_BRUSH
        case 1: // LTGRAY_BRUSH
        case 2: // GRAY_BRUSH
        case 3: // DKGRAY_BRUSH
        case 4: { // BLACK_BRUSH
            static constexpr std::uint32_t kGrays[] = { 0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0 };
            dc_.brush = Brush { 0, kGrays[index & ~kStock], 0, {} };
            break;
        }
        case 5: // NULL_BRUSH
            dc_.brush = Brush { 1, 0, 0, {} };
            break;
        case 6: // WHITE_PEN
            dc_.pen = Pen { 0, 0, 0xFFFFFF };
            break;
        case 7: // BLACK_PEN
            dc_.pen = Pen { 0, 0, 0 };
            break;
        case 8: // NULL_PEN
            dc_.pen = Pen { 5, 0, 0 };
            break;
        case 10: // the fixed and system fonts
        case 11:
        case 12:
        case 13:
        case 14:
        case 16:
        case 17:
            dc_.font = wmf::TextFont {};
            break;
        case 15: // DEFAULT_PALETTE
            dc_.palette.reset();
            break;
        default:
            break;
        }
        return;
    }
    if (index >= objects_.size())
        return;
    const Object& o = objects_[index];
    if (auto* pen = std::get_if<Pen>(&o))
        dc_.pen = *pen;
    else if (auto* brush = std::get_if<Brush>(&o))
        dc_.brush = *brush;
    else if (auto* font = std::get_if<wmf::TextFont>(&o))
        dc_.font = *font;
}

void EnhMetafilePlayer::Record(std::uint32_t type, Reader& r)
{
    switch (type) {
    case EMR_SAVEDC:
        if (saved_.size() < kMaxSaveDepth)
            saved_.push_back(dc_);
        break;
    case EMR_RESTOREDC: {
        const std::int32_t n = r.S32("RestoreDC");
        if (n >= 0 || std::uint64_t(-std::int64_t(n)) > saved_.size())
            break;
        const std::size_t level = saved_.size() - std::size_t(-std::int64_t(n));
        dc_ = saved_[level];
        saved_.resize(level);
        UpdateTransform();
        break;
    }
    case EMR_SETMAPMODE:
        dc_.mapMode = int(r.U32("SetMapMode"));
        UpdateTransform();
        break;
    case EMR_SETWINDOWORGEX:
    case EMR_SETVIEWPORTORGEX:
    case EMR_SETWINDOWEXTEX:
    case EMR_SETVIEWPORTEXTEX: {
        const double x = r.S32("extent"), y = r.S32("extent");
        if (type == EMR_SETWINDOWORGEX)
            dc_.winOrg = QPointF(x, y);
        else if (type == EMR_SETVIEWPORTORGEX)
            dc_.vpOrg = QPointF(x, y);
        else if (x != 0 && y != 0)
            (type == EMR_SETWINDOWEXTEX ? dc_.winExt : dc_.vpExt) = QSizeF(x, y);
        UpdateTransform();
        break;
    }
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
        const double xNum = r.S32("ScaleExt"), xDen = r.S32("ScaleExt");
        const double yNum = r.S32("ScaleExt"), yDen = r.S32("ScaleExt");
        if (xDen == 0 || yDen == 0 || xNum == 0 || yNum == 0)
            break;
        QSizeF& ext = type == EMR_SCALEWINDOWEXTEX ? dc_.winExt : dc_.vpExt;
        ext = QSizeF(ext.width() * xNum / xDen, ext.height() * yNum / yDen);
        UpdateTransform();
        break;
    }
    case EMR_SETWORLDTRANSFORM:
        dc_.world = ReadXform(r);
        UpdateTransform();
        break;
    case EMR_MODIFYWORLDTRANSFORM: {
        const QTransform m = ReadXform(r);
        switch (r.U32("ModifyWorldTransform")) {
        case 1: // MWT_IDENTITY
            dc_.world = QTransform();
            break;
        case 2: // MWT_LEFTMULTIPLY
            dc_.world = m * dc_.world;
            break;
        case 3: // MWT_RIGHTMULTIPLY
            dc_.world = dc_.world * m;
            break;
        case 4: // MWT_SET
            dc_.world = m;
            break;
        default:
            break;
        }
        UpdateTransform();
        break;
    }
    case EMR_SETBKCOLOR:
        dc_.bkColor = r.U32("SetBkColor");
        break;
    case EMR_SETTEXTCOLOR:
        dc_.textColor = r.U32("SetTextColor");
        break;
    case EMR_SETBKMODE:
        dc_.bkMode = int(r.U32("SetBkMode"));
        break;
    case EMR_SETROP2:
        dc_.rop2 = int(r.U32("SetROP2"));
        break;
    case EMR_SETPOLYFILLMODE:
        dc_.polyFillMode = int(r.U32("SetPolyFillMode"));
        break;
    case EMR_SETTEXTALIGN:
        dc_.textAlign = int(r.U32("SetTextAlign"));
        break;
    case EMR_SETARCDIRECTION:
        dc_.clockwise = r.U32("SetArcDirection") == 2;
        break;
    case EMR_MOVETOEX: {
        const double x = r.S32("MoveTo"), y = r.S32("MoveTo");
        dc_.pos = QPointF(x, y);
        if (inPath_)
            path_.moveTo(Map(dc_.pos));
        break;
    }

    case EMR_CREATEPEN: {
        const std::uint32_t ih = r.U32("CreatePen");
        Pen pen;
        pen.style = r.U32("CreatePen");
        pen.width = r.S32("CreatePen");
        r.S32("CreatePen");
        pen.color = r.U32("CreatePen");
        AddObject(ih, pen);
        break;
    }
    case EMR_EXTCREATEPEN: {
        const std::uint32_t ih = r.U32("ExtCreatePen");
        r.Skip(16, "ExtCreatePen");
        Pen pen;
        pen.style = r.U32("ExtCreatePen");
        pen.width = r.U32("ExtCreatePen");
        const std::uint32_t brushStyle = r.U32("ExtCreatePen");
        pen.color = r.U32("ExtCreatePen");
        if (brushStyle == 1) // a hollow brush draws nothing
            pen.style = (pen.style & ~0xFu) | 5;
        AddObject(ih, pen);
        break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
        const std::uint32_t ih = r.U32("CreateBrush");
        Brush brush;
        brush.style = r.U32("CreateBrush");
        brush.color = r.U32("CreateBrush");
        brush.hatch = r.U32("CreateBrush");
        AddObject(ih, brush);
        break;
    }
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT: {
        const std::uint32_t ih = r.U32("pattern brush");
        AddObject(ih, PatternBrush(type, r));
        break;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
        const std::uint32_t ih = r.U32("CreateFont");
        wmf::TextFont f;
        f.height = r.S32("CreateFont");
        f.width = r.S32("CreateFont");
        f.escapement = r.S32("CreateFont");
        r.S32("CreateFont");
        f.weight = r.S32("CreateFont");
        f.italic = r.U8("CreateFont") != 0;
        f.underline = r.U8("CreateFont") != 0;
        f.strikeOut = r.U8("CreateFont") != 0;
        f.charset = r.U8("CreateFont");
        r.Skip(3, "CreateFont");
        f.pitchAndFamily = r.U8("CreateFont");
        for (int i = 0; i < 32 && r.Remaining() >= 2; ++i) {
            const char16_t c = r.U16("CreateFont");
            if (c == 0)
                break;
            f.face.append(QChar(c));
        }
        AddObject(ih, f);
        break;
    }
    case EMR_CREATEPALETTE: {
        const std::uint32_t ih = r.U32("CreatePalette");
        r.U16("CreatePalette");
        const std::size_t n = r.U16("CreatePalette");
        r.Need(n * 4, "CreatePalette");
        Palette pal;
        for (std::size_t i = 0; i < n; ++i) {
            const auto e = r.Bytes(4, "CreatePalette");
            pal.colors.push_back(qRgb(e[0], e[1], e[2]));
        }
        AddObject(ih, pal);
        break;
    }
    case EMR_SETPALETTEENTRIES: {
        const std::uint32_t ih = r.U32("SetPaletteEntries");
        const std::uint32_t start = r.U32("SetPaletteEntries");
        const std::uint32_t n = r.U32("SetPaletteEntries");
        r.Need(std::uint64_t(n) * 4, "SetPaletteEntries");
        auto* pal = ih < objects_.size() ? std::get_if<Palette>(&objects_[ih]) : nullptr;
        if (!pal || start > pal->colors.size() || n > pal->colors.size() - start)
            break;
        for (std::uint32_t i = 0; i < n; ++i) {
            const auto e = r.Bytes(4, "SetPaletteEntries");
            pal->colors[start + i] = qRgb(e[0], e[1], e[2]);
        }
        break;
    }
    case EMR_SELECTOBJECT:
        Select(r.U32("SelectObject"));
        break;
    case EMR_SELECTPALETTE: {
        const std::uint32_t i = r.U32("SelectPalette");
        if (i < objects_.size())
            if (auto* pal = std::get_if<Palette>(&objects_[i]))
                dc_.palette = std::make_shared<const Palette>(*pal);
        break;
    }
    case EMR_DELETEOBJECT: {
        const std::uint32_t i = r.U32("DeleteObject");
        if (i > 0 && i < objects_.size())
            objects_[i] = std::monostate {};
        break;
    }

    case EMR_EXTSELECTCLIPRGN: {
        const std::uint32_t bytes = r.U32("ExtSelectClipRgn");
        const int mode = int(r.U32("ExtSelectClipRgn"));
        if (bytes == 0 || mode == 5) {
            if (bytes == 0) // no region: back to no clipping
                dc_.clip.reset();
            else
                dc_.clip = ReadRegion(r, bytes);
            break;
        }
        SetClip(ReadRegion(r, bytes), mode);
        break;
    }
    case EMR_INTERSECTCLIPRECT:
    case EMR_EXCLUDECLIPRECT: {
        const auto rc = r.Read<RectL>("clip rect");
        const QRegion box(
            xf_.mapRect(QRectF(QPointF(rc.left, rc.top), QPointF(rc.right, rc.bottom)))
                .toAlignedRect()
                .intersected(target_.adjusted(-1, -1, 1, 1)));
        SetClip(box, type == EMR_INTERSECTCLIPRECT ? 1 : 4);
        break;
    }
    case EMR_OFFSETCLIPRGN: {
        const double x = r.S32("OffsetClipRgn"), y = r.S32("OffsetClipRgn");
        const QPointF d = xf_.map(QPointF(x, y)) - xf_.map(QPointF(0, 0));
        if (dc_.clip)
            dc_.clip->translate(int(std::lround(d.x())), int(std::lround(d.y())));
        break;
    }
    case EMR_SETMETARGN:
        break;

    default:
        Draw(type, r);
        break;
    }
}

bool PlayEnhMetafile(const TEnhMetafile& mf, QPainter& painter, const TRect& rect)
{
    EnhMetafilePlayer player(mf, painter, rect);
    player.Play();
    return player.Drew();
}

} // namespace emf
