/*
 * Replays a loaded metafile onto a painter by decoding its records in file order and turning them
 * into calls on one device context. PlayMetafile builds a player, whose constructor sets the
 * starting mapping, runs Play and reports whether anything was drawn. Play gives each record a
 * reader of its own, and Record passes it to the method for its family. Mapping, colours, clip and
 * created objects live in dc_ between records, so a record's effect depends on those played before
 * it.
 */
#include "platform/pictures/metafile_player.h"

#include "platform/graphics/gdi_constants.h"
#include "platform/pictures/bmp_format.h"
#include "platform/text/text.h"

namespace wmf {

namespace {

// A LOGFONT of 16-bit fields and an 8-bit face name.
TextFont ReadFont(Reader& r)
{
    TextFont f;
    f.height = r.S16("CreateFont");
    f.width = r.S16("CreateFont");
    f.escapement = r.S16("CreateFont");
    // This field is the orientation, which is read only to reach the weight; the text angle comes
    // from the escapement.
    r.S16("CreateFont");
    f.weight = r.S16("CreateFont");
    gdi::ReadLogFontFlags(r, f);
    std::string face;
    // The name ends at a zero byte, at 32 bytes or at the end of the record, so a record cut short
    // after the name is still usable.
    while (r.Remaining() > 0 && face.size() < 32) {
        const char c = char(r.U8("CreateFont"));
        if (c == 0)
            break;
        face.push_back(c);
    }
    f.face = QString::fromStdString(Windows1252ToUtf8(face));
    return f;
}

// The frame fills the target: the page's device units are the picture's own pixels.
QTransform wmf_Fit(const TMetafile& mf, const QRect& target)
{
    // A picture 200 pixels wide drawn into a target 400 wide gets a factor of 2, and the target's
    // corner becomes the offset. The lower limit of 1 avoids dividing by the size 0 of a metafile
    // that was never loaded.
    const double fx = double(target.width()) / std::max(1, mf.Width());
    const double fy = double(target.height()) / std::max(1, mf.Height());
    return QTransform(fx, 0, 0, fy, target.left(), target.top());
}

// Create records carry no index, so a new object goes into the lowest free slot, and later select
// and delete records count on that. With slots 0 to 2 taken and 1 deleted, the next object becomes
// 1.
gdi::DcRules wmf_Rules()
{
    gdi::DcRules rules;
    rules.table = gdi::DcRules::Slots::LowestFree;
    rules.pages = gdi::DcRules::Pages::Extents;
    return rules;
}

} // namespace

// The player keeps a reference to mf, which must outlive it. The header's object count sets the
// size of the object table.
MetafilePlayer::MetafilePlayer(const TMetafile& mf, QPainter& painter, const TRect& rect)
    : mf_(mf)
    , dc_(painter, rect.ToQRect(), wmf_Fit(mf, rect.ToQRect()),
          std::size_t(std::max(0, mf.ObjectCount())), wmf_Rules())
{
    const QRect frame = mf.Frame();
    // Comes before the extents because in GDI the fixed mapping modes ignore them.
    dc_.SetMapMode(gdi::MM_ANISOTROPIC);
    dc_.SetWindowOrg(frame.topLeft());
    dc_.SetWindowExt(QSizeF(frame.width(), frame.height()));
    // Together with the window extent this maps the frame onto the picture's own pixels: 2880
    // units on 192 pixels is 15 units per pixel, and wmf_Fit then scales those pixels to the
    // target. The limit of 1 matches the one there. Mapping records in the file may replace this
    // start.
    dc_.SetViewportExt(QSizeF(std::max(1, mf.Width()), std::max(1, mf.Height())));
}

void MetafilePlayer::Play()
{
    for (const auto& rec : mf_.Records()) {
        // The reader covers this record's parameters alone, so a wrong count inside it cannot run
        // on into the next record.
        Reader r(mf_.Data().subspan(rec.offset, rec.size), "metafile record");
        try {
            Record(rec.function, r);
        } catch (const EInvalidGraphic&) {
            // A short or damaged record is skipped like an unknown one.
        }
    }
}

// A new record type needs a case here as well as in its family's method; without one it falls to
// the default and is ignored.
void MetafilePlayer::Record(std::uint16_t fn, Reader& r)
{
    switch (fn) {
    case META_SAVEDC:
    case META_RESTOREDC:
    case META_SETBKCOLOR:
    case META_SETTEXTCOLOR:
    case META_SETBKMODE:
    case META_SETROP2:
    case META_SETPOLYFILLMODE:
    case META_SETTEXTALIGN:
    case META_SETTEXTCHAREXTRA:
        StateRecord(fn, r);
        break;
    case META_SETMAPMODE:
    case META_SETWINDOWORG:
    case META_SETWINDOWEXT:
    case META_SETVIEWPORTORG:
    case META_SETVIEWPORTEXT:
    case META_OFFSETWINDOWORG:
    case META_OFFSETVIEWPORTORG:
    case META_SCALEWINDOWEXT:
    case META_SCALEVIEWPORTEXT:
        MappingRecord(fn, r);
        break;
    case META_CREATEPENINDIRECT:
    case META_CREATEBRUSHINDIRECT:
    case META_DIBCREATEPATTERNBRUSH:
    case META_CREATEPATTERNBRUSH:
    case META_CREATEFONTINDIRECT:
    case META_CREATEPALETTE:
    case META_CREATEREGION:
    case META_SELECTOBJECT:
    case META_SELECTPALETTE:
    case META_DELETEOBJECT:
        ObjectRecord(fn, r);
        break;
    case META_SELECTCLIPREGION:
    case META_INTERSECTCLIPRECT:
    case META_EXCLUDECLIPRECT:
    case META_OFFSETCLIPRGN:
        ClipRecord(fn, r);
        break;
    case META_MOVETO:
    case META_LINETO:
    case META_POLYLINE:
    case META_POLYGON:
    case META_POLYPOLYGON:
        LineRecord(fn, r);
        break;
    case META_RECTANGLE:
    case META_ELLIPSE:
    case META_ROUNDRECT:
    case META_ARC:
    case META_PIE:
    case META_CHORD:
    case META_SETPIXEL:
        ShapeRecord(fn, r);
        break;
    case META_FILLREGION:
    case META_FRAMEREGION:
    case META_PAINTREGION:
    case META_INVERTREGION:
        RegionRecord(fn, r);
        break;
    case META_TEXTOUT:
    case META_EXTTEXTOUT:
        TextRecord(fn, r);
        break;
    case META_PATBLT:
    case META_STRETCHDIB:
    case META_SETDIBTODEV:
    case META_DIBSTRETCHBLT:
    case META_STRETCHBLT:
    case META_DIBBITBLT:
    case META_BITBLT:
        BlitRecord(fn, r);
        break;
    default:
        break; // records without a drawing meaning here, and unknown ones
    }
}

void MetafilePlayer::StateRecord(std::uint16_t fn, Reader& r)
{
    switch (fn) {
    case META_SAVEDC:
        dc_.SaveDC();
        break;
    case META_RESTOREDC:
        // Signed, because a negative number counts back from the latest save: -1 restores the most
        // recent one.
        dc_.RestoreDC(r.S16("RestoreDC"));
        break;
    case META_SETBKCOLOR:
        dc_.SetBkColor(r.U32("SetBkColor"));
        break;
    case META_SETTEXTCOLOR:
        dc_.SetTextColor(r.U32("SetTextColor"));
        break;
    case META_SETBKMODE:
        dc_.SetBkMode(r.U16("SetBkMode"));
        break;
    case META_SETROP2:
        dc_.SetROP2(r.U16("SetROP2"));
        break;
    case META_SETPOLYFILLMODE:
        dc_.SetPolyFillMode(r.U16("SetPolyFillMode"));
        break;
    case META_SETTEXTALIGN:
        dc_.SetTextAlign(r.U16("SetTextAlign"));
        break;
    case META_SETTEXTCHAREXTRA:
        dc_.SetTextCharExtra(r.S16("SetTextCharExtra"));
        break;
    default:
        break;
    }
}

// Parameters are stored last argument first, hence y before x. They are read as separate
// declarators, which C++ evaluates from left to right; reads placed directly in the call's
// arguments would have no such fixed order.
void MetafilePlayer::MappingRecord(std::uint16_t fn, Reader& r)
{
    if (fn == META_SETMAPMODE) {
        dc_.SetMapMode(r.U16("SetMapMode"));
        return;
    }
    if (fn == META_SCALEWINDOWEXT || fn == META_SCALEVIEWPORTEXT) {
        // Each divisor precedes its multiplier: the words 1, 2, 1, 2 double both extents.
        const double yDen = r.S16("ScaleExt"), yNum = r.S16("ScaleExt");
        const double xDen = r.S16("ScaleExt"), xNum = r.S16("ScaleExt");
        if (fn == META_SCALEWINDOWEXT)
            dc_.ScaleWindowExt(xNum, xDen, yNum, yDen, true);
        else
            dc_.ScaleViewportExt(xNum, xDen, yNum, yDen, true);
        return;
    }
    // The rest give a point or an extent, y first.
    const double y = r.S16("mapping"), x = r.S16("mapping");
    switch (fn) {
    case META_SETWINDOWORG:
        dc_.SetWindowOrg({ x, y });
        break;
    case META_SETWINDOWEXT:
        dc_.SetWindowExt({ x, y });
        break;
    case META_SETVIEWPORTORG:
        dc_.SetViewportOrg({ x, y });
        break;
    case META_SETVIEWPORTEXT:
        dc_.SetViewportExt({ x, y });
        break;
    case META_OFFSETWINDOWORG:
        dc_.OffsetWindowOrg({ x, y });
        break;
    case META_OFFSETVIEWPORTORG:
        dc_.OffsetViewportOrg({ x, y });
        break;
    default:
        break;
    }
}

// Create records add an object to the table; select and delete records name it by its slot number.
// The order of creation therefore has to be kept exactly, or later records pick the wrong object.
void MetafilePlayer::ObjectRecord(std::uint16_t fn, Reader& r)
{
    switch (fn) {
    case META_CREATEPENINDIRECT: {
        gdi::Pen pen;
        pen.style = r.U16("CreatePen");
        pen.width = r.S16("CreatePen");
        // The pen width is stored as a point, of which only x is the width.
        r.S16("CreatePen");
        pen.color = r.U32("CreatePen");
        dc_.CreateObject(pen);
        break;
    }
    case META_CREATEBRUSHINDIRECT: {
        gdi::Brush brush;
        brush.style = r.U16("CreateBrush");
        brush.color = r.U32("CreateBrush");
        brush.hatch = r.U16("CreateBrush");
        dc_.CreateObject(brush);
        break;
    }
    case META_DIBCREATEPATTERNBRUSH: {
        gdi::Brush brush;
        const std::uint16_t style = r.U16("pattern brush");
        const std::uint16_t usage = r.U16("pattern brush");
        brush.style = gdi::BS_DIBPATTERN;
        DibOptions options;
        // The colour table then holds indices into the palette, which are resolved now, at
        // creation, not when the brush is used.
        if (usage == gdi::DIB_PAL_COLORS && style != gdi::BS_PATTERN)
            options.paletteIndices = dc_.PaletteColors();
        try {
            const DecodedDib dib = DecodeDib(r.Rest(), "pattern brush", options);
            brush.pattern = dib.image;
            // Recorded from a device bitmap: a monochrome one ignores its colour table.
            if (style == gdi::BS_PATTERN && dib.bitCount == 1) {
                brush.pattern = gdi::MonochromePattern(r.Rest());
                brush.monochrome = true;
            }
        } catch (const EInvalidGraphic&) {
            brush.style = gdi::BS_SOLID; // still takes its slot, so later indices stay right
        }
        dc_.CreateObject(brush);
        break;
    }
    case META_CREATEPATTERNBRUSH: {
        gdi::Brush brush;
        brush.style = gdi::BS_PATTERN;
        try {
            brush.pattern = ReadBitmap16(r, true);
            // ReadBitmap16 returns Indexed8 just for a 1-bit pattern; a 24-bit one comes back as
            // RGB32 and keeps its own colours.
            brush.monochrome = brush.pattern.format() == QImage::Format_Indexed8;
        } catch (const EInvalidGraphic&) {
            // As above, a brush is created even when its bitmap is unusable, so the slot is
            // filled.
            brush.style = gdi::BS_SOLID;
        }
        dc_.CreateObject(brush);
        break;
    }
    case META_CREATEFONTINDIRECT:
        dc_.CreateObject(ReadFont(r));
        break;
    case META_CREATEPALETTE:
        dc_.CreateObject(gdi::ReadLogPalette(r));
        break;
    case META_CREATEREGION:
        // The region stays in logical units here; ClipRecord converts it when it is selected.
        dc_.CreateObject(gdi::Region { ReadRegion(r) });
        break;
    case META_SELECTOBJECT:
        dc_.SelectObject(r.U16("SelectObject"));
        break;
    case META_SELECTPALETTE:
        dc_.SelectPalette(r.U16("SelectPalette"));
        break;
    case META_DELETEOBJECT:
        dc_.DeleteObject(r.U16("DeleteObject"));
        break;
    default:
        break;
    }
}

void MetafilePlayer::ClipRecord(std::uint16_t fn, Reader& r)
{
    switch (fn) {
    case META_SELECTCLIPREGION: {
        const gdi::Region* region = dc_.RegionAt(r.U16("SelectClipRgn"));
        // The region is converted with the mapping in force at this moment. A slot that holds no
        // region gives nullopt, the counterpart of GDI's null region, which removes the clip.
        dc_.SelectClipRgn(region ? std::optional(dc_.DeviceRegion(region->logical)) : std::nullopt);
        break;
    }
    case META_INTERSECTCLIPRECT:
        dc_.IntersectClipRect(ReadBox(r, "IntersectClipRect"));
        break;
    case META_EXCLUDECLIPRECT:
        dc_.ExcludeClipRect(ReadBox(r, "ExcludeClipRect"));
        break;
    case META_OFFSETCLIPRGN: {
        const double y = r.S16("OffsetClipRgn"), x = r.S16("OffsetClipRgn");
        dc_.OffsetClipRgn({ x, y });
        break;
    }
    default:
        break;
    }
}

// Rebuilds the region from its scans, each a band from top to bottom with a list of left and right
// edges. With no scans the result is an empty region.
QRegion MetafilePlayer::ReadRegion(Reader& r)
{
    r.Skip(2 + 2 + 4 + 2, "CreateRegion");
    const std::size_t scans = r.U16("CreateRegion");
    // Passes over the largest scan's size and the bounding box, as the scans alone define the
    // shape.
    r.Skip(2 + 8, "CreateRegion");
    QRegion region;
    std::vector<QRect> rects;
    for (std::size_t s = 0; s < scans; ++s) {
        const std::size_t count = r.U16("region scan");
        const int top = r.S16("region scan"), bottom = r.S16("region scan");
        // count is the number of edges, not of pairs, and the scan ends with a repeat of it. For 4
        // edges, 10 bytes must remain; a damaged count thus fails before any edge is read.
        r.Need(count * 2 + 2, "region scan");
        for (std::size_t i = 0; i + 1 < count; i += 2) {
            const int left = r.S16("region scan"), right = r.S16("region scan");
            // Empty or reversed spans are dropped, but their words have been read, so the next
            // pair stays in step.
            if (right > left && bottom > top)
                rects.emplace_back(left, top, right - left, bottom - top);
        }
        // An odd count leaves one edge without a partner; it must be consumed, or the repeated
        // count and the next scan would be read one word off.
        if (count & 1)
            r.U16("region scan");
        r.U16("region scan");
    }
    region.setRects(rects.data(), int(rects.size()));
    return region;
}

// The painter is not saved here; TMetafile::DrawReporting does that around the call.
bool PlayMetafile(const TMetafile& mf, QPainter& painter, const TRect& rect)
{
    MetafilePlayer player(mf, painter, rect);
    player.Play();
    return player.Drew();
}

} // namespace wmf
