/*
 * Replays a metafile's records, in file order, as calls on one device context. Play wraps each
 * record in its own reader and passes it to Record, which sends it by type to the handler of its
 * group; the handlers read the fields in stored order and call the context. Selected objects,
 * mapping, clip, position and open path persist in the context from record to record, so skipping
 * or reordering records changes what later ones draw. When an EMF+ player is attached, it receives
 * the comment records and decides whether the others are played.
 */
#include "platform/pictures/emf_player.h"

#include "platform/graphics/gdi_constants.h"
#include "platform/pictures/emfplus_player.h"

namespace emf {

namespace {

QTransform ReadXform(Reader& r)
{
    // Read into named values because the declarations run in order, while the order in which
    // function arguments are evaluated is not fixed.
    const double m11 = ReadFloat(r, "transform"), m12 = ReadFloat(r, "transform");
    const double m21 = ReadFloat(r, "transform"), m22 = ReadFloat(r, "transform");
    const double dx = ReadFloat(r, "transform"), dy = ReadFloat(r, "transform");
    return QTransform(m11, m12, m21, m22, dx, dy);
}

// A LOGFONTW after its handle.
wmf::TextFont ReadFont(Reader& r)
{
    wmf::TextFont f;
    f.height = r.S32("CreateFont");
    f.width = r.S32("CreateFont");
    f.escapement = r.S32("CreateFont");
    // The orientation is read only to reach the weight behind it.
    r.S32("CreateFont");
    f.weight = r.S32("CreateFont");
    gdi::ReadLogFontFlags(r, f);
    // The name ends at a zero, after 32 characters or with the record, so a record cut short
    // within the name still gives a usable font.
    for (int i = 0; i < 32 && r.Remaining() >= 2; ++i) {
        const char16_t c = r.U16("CreateFont");
        if (c == 0)
            break;
        f.face.append(QChar(c));
    }
    return f;
}

// The reference device's pixels of the picture's frame onto the target.
QTransform emf_Fit(const TEnhMetafile& mf, const QRect& target)
{
    // The divisions below rely on Load having refused pictures whose frame has no width or height.
    const QRectF frame = mf.DeviceFrame();
    return QTransform::fromTranslate(-frame.left(), -frame.top())
        * QTransform::fromScale(target.width() / frame.width(), target.height() / frame.height())
        * QTransform::fromTranslate(target.left(), target.top());
}

// The slots are named because creation records carry the handle they fill. The pixel densities
// give the context the reference device's real size for its map modes.
gdi::DcRules emf_Rules(const TEnhMetafile& mf)
{
    gdi::DcRules rules;
    rules.table = gdi::DcRules::Slots::Named;
    rules.pages = gdi::DcRules::Pages::MapModes;
    rules.pixelsPerMillimetreX = mf.PixelsPerMillimetreX();
    rules.pixelsPerMillimetreY = mf.PixelsPerMillimetreY();
    return rules;
}

} // namespace

// The object table gets the header's handle count, but at least one slot even if the header says
// zero. The target rectangle serves both as the context's area and as the goal of the fit.
EnhMetafilePlayer::EnhMetafilePlayer(const TEnhMetafile& mf, QPainter& painter, const TRect& rect)
    : mf_(mf)
    , dc_(painter, rect.ToQRect(), emf_Fit(mf, rect.ToQRect()),
          std::size_t(std::max(1, mf.HandleCount())), emf_Rules(mf))
{
}

void EnhMetafilePlayer::Play()
{
    for (const auto& rec : mf_.Records()) {
        if (plus_ && rec.type == EMR_GDICOMMENT) {
            // The first 8 bytes are the type and size. Load refuses smaller records, so the
            // subtraction cannot wrap.
            plus_->PlayComment(mf_.Data().subspan(rec.offset + 8, rec.size - 8));
            continue;
        }
        // Asked again for each record, because a comment played in between may change the answer.
        // A record skipped here does not change the context's state either.
        if (plus_ && !plus_->GdiDraws())
            continue;
        // The reader sees this record alone, so a wrong count inside it fails instead of reading
        // into the next one.
        Reader r(mf_.Data().subspan(rec.offset, rec.size), "enhanced metafile record");
        // Caught per record, so one bad record does not end the picture. Calls already made on the
        // context before the failure stay in effect.
        try {
            r.Skip(8, "record");
            Record(rec.type, r);
        } catch (const EInvalidGraphic&) {
            // A short or damaged record is skipped like an unknown one.
        }
    }
}

// Sorts records into groups whose members share a field layout or a purpose. The handlers switch
// on the type again, so a new type has to be added both here and in its handler.
void EnhMetafilePlayer::Record(std::uint32_t type, Reader& r)
{
    switch (type) {
    case EMR_SAVEDC:
    case EMR_RESTOREDC:
    case EMR_SETBKCOLOR:
    case EMR_SETTEXTCOLOR:
    case EMR_SETBKMODE:
    case EMR_SETROP2:
    case EMR_SETPOLYFILLMODE:
    case EMR_SETTEXTALIGN:
    case EMR_SETARCDIRECTION:
        StateRecord(type, r);
        break;
    case EMR_SETMAPMODE:
    case EMR_SETWINDOWORGEX:
    case EMR_SETVIEWPORTORGEX:
    case EMR_SETWINDOWEXTEX:
    case EMR_SETVIEWPORTEXTEX:
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX:
    case EMR_SETWORLDTRANSFORM:
    case EMR_MODIFYWORLDTRANSFORM:
        MappingRecord(type, r);
        break;
    case EMR_CREATEPEN:
    case EMR_EXTCREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_EXTCREATEFONTINDIRECTW:
    case EMR_CREATEPALETTE:
    case EMR_SETPALETTEENTRIES:
    case EMR_SELECTOBJECT:
    case EMR_SELECTPALETTE:
    case EMR_DELETEOBJECT:
        ObjectRecord(type, r);
        break;
    case EMR_EXTSELECTCLIPRGN:
    case EMR_INTERSECTCLIPRECT:
    case EMR_EXCLUDECLIPRECT:
    case EMR_OFFSETCLIPRGN:
        ClipRecord(type, r);
        break;
    case EMR_MOVETOEX:
    case EMR_LINETO:
        LineRecord(type, r);
        break;
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIER:
    case EMR_POLYLINETO:
    case EMR_POLYBEZIERTO:
    case EMR_POLYDRAW:
        // The last argument tells whether the points are stored as 16-bit values; the types ending
        // in 16 pass true and otherwise take the same route.
        PolyRecord(type, r, false);
        break;
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIER16:
    case EMR_POLYLINETO16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYDRAW16:
        PolyRecord(type, r, true);
        break;
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYLINE:
        PolyPolyRecord(type, r, false);
        break;
    case EMR_POLYPOLYGON16:
    case EMR_POLYPOLYLINE16:
        PolyPolyRecord(type, r, true);
        break;
    case EMR_RECTANGLE:
    case EMR_ROUNDRECT:
    case EMR_ELLIPSE:
    case EMR_ARC:
    case EMR_ARCTO:
    case EMR_PIE:
    case EMR_CHORD:
    case EMR_ANGLEARC:
    case EMR_SETPIXELV:
        ShapeRecord(type, r);
        break;
    case EMR_BEGINPATH:
    case EMR_ENDPATH:
    case EMR_ABORTPATH:
    case EMR_CLOSEFIGURE:
    case EMR_FILLPATH:
    case EMR_STROKEPATH:
    case EMR_STROKEANDFILLPATH:
    case EMR_SELECTCLIPPATH:
        PathRecord(type, r);
        break;
    case EMR_FILLRGN:
    case EMR_FRAMERGN:
    case EMR_INVERTRGN:
    case EMR_PAINTRGN:
        RegionRecord(type, r);
        break;
    case EMR_GRADIENTFILL:
        GradientRecord(r);
        break;
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
    case EMR_POLYTEXTOUTA:
    case EMR_POLYTEXTOUTW:
        TextRecord(type, r);
        break;
    case EMR_SMALLTEXTOUT:
        SmallTextRecord(r);
        break;
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_MASKBLT:
    case EMR_PLGBLT:
    case EMR_SETDIBITSTODEVICE:
    case EMR_STRETCHDIBITS:
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT:
        BlitRecord(type, r);
        break;
    default:
        break; // records without a drawing meaning here (flattening and widening change
               // nothing we draw), and unknown ones
    }
}

void EnhMetafilePlayer::StateRecord(std::uint32_t type, Reader& r)
{
    switch (type) {
    case EMR_SAVEDC:
        dc_.SaveDC();
        break;
    case EMR_RESTOREDC: {
        // Only steps back: an enhanced metafile counts no saves from the start.
        const std::int32_t n = r.S32("RestoreDC");
        // A count of -1 returns to the latest save; zero and positive counts are ignored.
        if (n < 0)
            dc_.RestoreDC(n);
        break;
    }
    case EMR_SETBKCOLOR:
        dc_.SetBkColor(r.U32("SetBkColor"));
        break;
    case EMR_SETTEXTCOLOR:
        dc_.SetTextColor(r.U32("SetTextColor"));
        break;
    case EMR_SETBKMODE:
        dc_.SetBkMode(int(r.U32("SetBkMode")));
        break;
    case EMR_SETROP2:
        dc_.SetROP2(int(r.U32("SetROP2")));
        break;
    case EMR_SETPOLYFILLMODE:
        dc_.SetPolyFillMode(int(r.U32("SetPolyFillMode")));
        break;
    case EMR_SETTEXTALIGN:
        dc_.SetTextAlign(int(r.U32("SetTextAlign")));
        break;
    case EMR_SETARCDIRECTION:
        dc_.SetArcDirection(int(r.U32("SetArcDirection")));
        break;
    default:
        break;
    }
}

void EnhMetafilePlayer::MappingRecord(std::uint32_t type, Reader& r)
{
    switch (type) {
    case EMR_SETMAPMODE:
        dc_.SetMapMode(int(r.U32("SetMapMode")));
        break;
    case EMR_SETWINDOWORGEX:
    case EMR_SETVIEWPORTORGEX:
    case EMR_SETWINDOWEXTEX:
    case EMR_SETVIEWPORTEXTEX: {
        // Origins and extents share one layout of two signed values. The zero test further down
        // applies to extents alone, since zero is an ordinary origin.
        const double x = r.S32("extent"), y = r.S32("extent");
        if (type == EMR_SETWINDOWORGEX)
            dc_.SetWindowOrg({ x, y });
        else if (type == EMR_SETVIEWPORTORGEX)
            dc_.SetViewportOrg({ x, y });
        else if (x != 0 && y != 0) // an empty extent is refused
            (type == EMR_SETWINDOWEXTEX ? dc_.SetWindowExt({ x, y })
                                        : dc_.SetViewportExt({ x, y }));
        break;
    }
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
        const double xNum = r.S32("ScaleExt"), xDen = r.S32("ScaleExt");
        const double yNum = r.S32("ScaleExt"), yDen = r.S32("ScaleExt");
        // A zero numerator would shrink the extent to nothing, so the record is dropped, just as
        // an empty extent is above.
        if (xNum == 0 || yNum == 0)
            break;
        if (type == EMR_SCALEWINDOWEXTEX)
            dc_.ScaleWindowExt(xNum, xDen, yNum, yDen, false);
        else
            dc_.ScaleViewportExt(xNum, xDen, yNum, yDen, false);
        break;
    }
    case EMR_SETWORLDTRANSFORM:
        dc_.SetWorldTransform(ReadXform(r));
        break;
    case EMR_MODIFYWORLDTRANSFORM: {
        // Read in a statement of its own, because the mode follows the matrix in the record and
        // must be read second.
        const QTransform m = ReadXform(r);
        dc_.ModifyWorldTransform(m, r.U32("ModifyWorldTransform"));
        break;
    }
    default:
        break;
    }
}

// Creation records begin with the handle they fill, so it is read first and the object's fields
// after it. Later records refer to the object by that handle.
void EnhMetafilePlayer::ObjectRecord(std::uint32_t type, Reader& r)
{
    switch (type) {
    case EMR_CREATEPEN: {
        const std::uint32_t ih = r.U32("CreatePen");
        gdi::Pen pen;
        pen.style = r.U32("CreatePen");
        pen.width = r.S32("CreatePen");
        // The width is stored as a point; its second coordinate is stepped over to reach the
        // colour.
        r.S32("CreatePen");
        pen.color = r.U32("CreatePen");
        // Without PS_GEOMETRIC a width of 0 or 1 makes a cosmetic pen; a width of 3, or the flag
        // at any width, does not.
        pen.cosmetic = !(pen.style & gdi::PS_GEOMETRIC) && pen.width <= 1;
        dc_.CreateObject(ih, pen);
        break;
    }
    case EMR_EXTCREATEPEN: {
        const std::uint32_t ih = r.U32("ExtCreatePen");
        // Steps over the offsets and sizes of the pen's pattern bitmap, four 32-bit values.
        r.Skip(16, "ExtCreatePen");
        gdi::Pen pen;
        pen.style = r.U32("ExtCreatePen");
        pen.width = r.U32("ExtCreatePen");
        const std::uint32_t brushStyle = r.U32("ExtCreatePen");
        pen.color = r.U32("ExtCreatePen");
        // Only the style bits are replaced, so the geometric, cap and join flags survive.
        if (brushStyle == gdi::BS_NULL) // a hollow brush draws nothing
            pen.style = (pen.style & ~gdi::PS_STYLE_MASK) | gdi::PS_NULL;
        pen.cosmetic = !(pen.style & gdi::PS_GEOMETRIC) && pen.width <= 1;
        dc_.CreateObject(ih, pen);
        break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
        const std::uint32_t ih = r.U32("CreateBrush");
        gdi::Brush brush;
        brush.style = r.U32("CreateBrush");
        brush.color = r.U32("CreateBrush");
        brush.hatch = r.U32("CreateBrush");
        dc_.CreateObject(ih, brush);
        break;
    }
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT: {
        const std::uint32_t ih = r.U32("pattern brush");
        // The handle is already consumed, so the helper starts at the field after it.
        dc_.CreateObject(ih, PatternBrush(type, r));
        break;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
        const std::uint32_t ih = r.U32("CreateFont");
        dc_.CreateObject(ih, ReadFont(r));
        break;
    }
    case EMR_CREATEPALETTE: {
        const std::uint32_t ih = r.U32("CreatePalette");
        dc_.CreateObject(ih, gdi::ReadLogPalette(r));
        break;
    }
    case EMR_SETPALETTEENTRIES: {
        const std::uint32_t ih = r.U32("SetPaletteEntries");
        const std::uint32_t start = r.U32("SetPaletteEntries");
        const std::uint32_t n = r.U32("SetPaletteEntries");
        // Multiplied in 64 bits: a count of 0x40000000 times 4 would wrap to zero in 32 bits and
        // pass the check.
        r.Need(std::uint64_t(n) * 4, "SetPaletteEntries");
        gdi::Object* o = dc_.ObjectAt(ih);
        // Yields null when the slot is empty or holds another kind of object, and the record is
        // then ignored.
        auto* pal = o ? std::get_if<gdi::Palette>(o) : nullptr;
        // The start is tested first so that the subtraction cannot wrap. In a palette of 256,
        // start 250 allows 6 entries, while 7 refuses the whole record.
        if (!pal || start > pal->colors.size() || n > pal->colors.size() - start)
            break;
        for (std::uint32_t i = 0; i < n; ++i) {
            const auto e = r.Bytes(4, "SetPaletteEntries");
            // An entry is red, green, blue and a flags byte, which is not used.
            pal->colors[start + i] = qRgb(e[0], e[1], e[2]);
        }
        break;
    }
    case EMR_SELECTOBJECT:
        dc_.SelectObject(r.U32("SelectObject"));
        break;
    case EMR_SELECTPALETTE:
        dc_.SelectPalette(r.U32("SelectPalette"));
        break;
    case EMR_DELETEOBJECT:
        dc_.DeleteObject(r.U32("DeleteObject"));
        break;
    default:
        break;
    }
}

void EnhMetafilePlayer::ClipRecord(std::uint32_t type, Reader& r)
{
    switch (type) {
    case EMR_EXTSELECTCLIPRGN: {
        // The byte count and the mode precede the region data, so both are read before ReadRegion
        // takes over the reader.
        const std::uint32_t bytes = r.U32("ExtSelectClipRgn");
        const int mode = int(r.U32("ExtSelectClipRgn"));
        if (bytes == 0) // no region: back to no clipping
            dc_.SelectClipRgn(std::nullopt);
        else
            dc_.ExtSelectClipRgn(ReadRegion(r, bytes), mode);
        break;
    }
    case EMR_INTERSECTCLIPRECT:
    case EMR_EXCLUDECLIPRECT: {
        const auto rc = r.Read<RectL>("clip rect");
        // Built from two corners because the record stores right and bottom as coordinates, not as
        // a width and height.
        const QRectF box(QPointF(rc.left, rc.top), QPointF(rc.right, rc.bottom));
        if (type == EMR_INTERSECTCLIPRECT)
            dc_.IntersectClipRect(box);
        else
            dc_.ExcludeClipRect(box);
        break;
    }
    case EMR_OFFSETCLIPRGN: {
        const double x = r.S32("OffsetClipRgn"), y = r.S32("OffsetClipRgn");
        dc_.OffsetClipRgn({ x, y });
        break;
    }
    default:
        break;
    }
}

QRegion EnhMetafilePlayer::ReadRegion(Reader& r, std::uint32_t bytes) const
{
    // A region's rectangles are in the reference device's pixels.
    r.Need(bytes, "region");
    // The region header is 32 bytes: two fields skipped here, the rectangle count, then a size and
    // the bounding rectangle skipped below.
    r.Skip(8, "region");
    const std::uint32_t count = r.U32("region");
    r.Skip(4 + 16, "region");
    // Checked before the reserve, so a false count fails here instead of asking for a huge
    // allocation. The product is formed in 64 bits so that it cannot wrap.
    r.Need(std::uint64_t(count) * 16, "region");
    std::vector<QRectF> boxes;
    boxes.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto rc = r.Read<RectL>("region");
        boxes.emplace_back(QPointF(rc.left, rc.top), QPointF(rc.right, rc.bottom));
    }
    // The context turns the boxes from reference pixels into a region on the target.
    return dc_.FittedRegion(boxes);
}

bool PlayEnhMetafile(
    const TEnhMetafile& mf, QPainter& painter, const TRect& rect, emfplus::Player* plus)
{
    EnhMetafilePlayer player(mf, painter, rect);
    // Has to precede Play, which consults the pointer for each record. With null, comments go to
    // Record, which ignores them, and the remaining records are all played.
    player.SetEmfPlus(plus);
    player.Play();
    // Reports what this player drew; PlayOn adds the EMF+ player's own result.
    return player.Drew();
}

} // namespace emf
