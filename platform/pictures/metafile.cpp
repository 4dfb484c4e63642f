/*
 * Turns the bytes of a Windows metafile into a checked list of records with a frame and a pixel
 * size, and hands them to the player for drawing. LoadFromFile passes the bytes to LoadFromData,
 * which wraps Load in logging. Load works on locals and fills the members after its last check, so
 * a refused file leaves the earlier picture in place. Records hold offsets into data_, not copies,
 * so the two must be replaced together.
 */
#include "platform/pictures/metafile.h"

#include "platform/graphics/canvas.h"
#include "platform/pictures/bmp_format.h"
#include "platform/pictures/metafile_player.h"
#include "platform/pictures/pictures_log.h"
#include "platform/pictures/wmf_records.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

using namespace wmf;

// Without the placeable header nothing says how long a logical unit is; like other players we
// take twips, the unit of most programs that write such files, unless a fixed mapping mode
// names the unit.
constexpr int kDefaultUnitsPerInch = 1440;

int UnitsPerInchOfMapMode(int mapMode)
{
    switch (mapMode) {
    case 2: // MM_LOMETRIC
        return 254;
    case 3: // MM_HIMETRIC
        return 2540;
    case 4: // MM_LOENGLISH
        return 100;
    case 5: // MM_HIENGLISH
        return 1000;
    default: // MM_TWIPS, and the modes whose unit the window and viewport extents decide
        return kDefaultUnitsPerInch;
    }
}

// Drops the sign, since an extent may be negative to flip an axis, and gives at least 1 pixel. At
// 96 pixels per inch, -720 units at 1440 per inch become 48. unitsPerInch must not be 0.
int ScaledToScreen(int units, int unitsPerInch)
{
    return std::max(
        1, int(std::lround(std::abs(double(units)) * kScreenPixelsPerInch / unitsPerInch)));
}

// The minimum starts at 0, so the box always takes in the origin: points between x 50 and 80 give
// a width of 80. A record that breaks off still counts with the points read before the break.
// Coordinates are taken as stored, without applying the mapping records.
QRect DrawnExtent(std::span<const std::uint8_t> data, const std::vector<TMetafile::Record>& records)
{
    // Text boxes are estimated from a character count and a font height: 65535 characters of
    // a 32767-unit font reach past 32 bits.
    std::int64_t minX = 0, minY = 0, maxX = INT32_MIN, maxY = INT32_MIN;
    // Text is measured with the font created last, whether or not it is selected.
    std::int64_t fontHeight = 16;
    auto add = [&](std::int64_t x, std::int64_t y) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    };
    for (const auto& rec : records) {
        Reader r(data.subspan(rec.offset, rec.size), "metafile record");
        try {
            switch (rec.function) {
            case META_MOVETO:
            case META_LINETO: {
                // y is stored first and needs its own statement, because C++ leaves open the order
                // in which call arguments are evaluated.
                const int y = r.S16("");
                add(r.S16(""), y);
                break;
            }
            case META_RECTANGLE:
            case META_ELLIPSE:
            case META_ARC:
            case META_PIE:
            case META_CHORD: {
                // Arc, pie and chord store the curve's two end points ahead of the box; only the
                // box is measured.
                if (rec.function != META_RECTANGLE && rec.function != META_ELLIPSE)
                    r.Skip(8, "");
                const int b = r.S16(""), rt = r.S16(""), t = r.S16(""), l = r.S16("");
                add(l, t);
                add(rt, b);
                break;
            }
            case META_POLYGON:
            case META_POLYLINE: {
                // Polygon points are stored x first, unlike the other records here.
                const int n = r.U16("");
                for (int i = 0; i < n; ++i) {
                    const int x = r.S16("");
                    add(x, r.S16(""));
                }
                break;
            }
            case META_CREATEFONTINDIRECT: {
                // A negative height is also valid in a font record, so only its magnitude is used.
                const int h = std::abs(r.S16(""));
                fontHeight = h ? h : 16;
                break;
            }
            case META_TEXTOUT: {
                const std::int64_t n = r.U16("");
                // Strings are padded to whole words: 5 characters occupy 6 bytes.
                r.Skip(std::size_t(n + (n & 1)), "");
                const int y = r.S16(""), x = r.S16("");
                add(x, y);
                // A character counts as 3/5 of the font height wide and a line as 5/4 high: 10
                // characters at height 16 reach 96 units across and 20 down.
                add(x + n * fontHeight * 3 / 5, y + fontHeight * 5 / 4);
                break;
            }
            case META_EXTTEXTOUT: {
                const int y = r.S16(""), x = r.S16("");
                const std::int64_t n = r.U16("");
                add(x, y);
                add(x + n * fontHeight * 3 / 5, y + fontHeight * 5 / 4);
                break;
            }
            default:
                break;
            }
        } catch (const EInvalidGraphic&) {
        }
    }
    // Also true when no point was added, as the maximum is then still INT32_MIN, and for a single
    // line along an axis.
    if (maxX <= minX || maxY <= minY)
        return {};
    // Past the int range the box is only too large, which the size check then says.
    const auto cut = [](std::int64_t v) { return int(std::min<std::int64_t>(v, INT32_MAX)); };
    return QRect(int(minX), int(minY), cut(maxX - minX), cut(maxY - minY));
}

} // namespace

void TMetafile::LoadFromData(std::span<const std::uint8_t> data, const std::string& name)
{
    try {
        Load(data, name);
    } catch (const EInvalidGraphic& e) {
        qCDebug(lcPictures) << "metafile refused:" << e.what();
        throw;
    }
}

void TMetafile::Load(std::span<const std::uint8_t> data, const std::string& name)
{
    Reader r(data, name);
    bool placeable = false;
    QRect frame;
    int inch = 0;
    // Without the key nothing is consumed, so the standard header below is read from offset 0. The
    // size test has to come before the four-byte load.
    if (data.size() >= 4 && binary::LoadLe<std::uint32_t>(data.data()) == kPlaceableKey) {
        placeable = true;
        const auto h = r.Read<PlaceableHeader>("placeable metafile header");
        inch = h.unitsPerInch;
        // ScaledToScreen divides by this value.
        if (inch == 0)
            r.Fail("placeable header gives 0 units per inch");
        frame = QRect(h.left, h.top, h.right - h.left, h.bottom - h.top);
    }
    const auto header = r.Read<MetaHeader>("metafile header");
    if ((header.type != 1 && header.type != 2) || header.headerWords != 9)
        r.Fail("not a Windows metafile");
    // Every object needs a record of at least six bytes to create it.
    if (std::size_t(header.objects) * 6 > data.size())
        r.Fail("object count " + std::to_string(header.objects) + " is larger than the file");

    std::vector<Record> records;
    std::optional<QPoint> windowOrg;
    std::optional<QSize> windowExt, viewportExt;
    std::optional<int> mapMode;
    // Ends at the EOF record or when too few bytes remain for a record header, so a file without
    // an EOF record is accepted.
    while (r.Remaining() >= binary::kRecordSize<RecordHeader>) {
        const std::size_t at = r.Position();
        const auto rh = r.Read<RecordHeader>("metafile record");
        // The word count includes the 3-word header. A smaller count would make the parameter size
        // below wrap around, and 0 would hold the loop at the same record.
        if (rh.words < 3)
            r.Fail("record " + std::to_string(records.size() + 1) + " at offset "
                + std::to_string(at) + " has size " + std::to_string(rh.words));
        // Doubled in 64 bits, so a huge word count cannot wrap to a small length and pass.
        if (!binary::FitsIn(data.size(), at, std::uint64_t(rh.words) * 2))
            r.Fail("record " + std::to_string(records.size() + 1) + " at offset "
                + std::to_string(at) + " runs past the end of the file");
        if (rh.function == META_EOF)
            break;
        // A 5-word record at offset 18 gets offset 24 and size 4: the 6 header bytes are left out
        // of both.
        const Record rec { rh.function, std::uint32_t(r.Position()),
            std::uint32_t(rh.words * 2 - 6) };
        // The first of each sizing record tells the picture's size.
        if (rec.size >= binary::kRecordSize<PointParams>) {
            const auto p = r.ReadAt<PointParams>(rec.offset, "metafile record");
            // A window extent containing 0 is kept and sends the size choice below to DrawnExtent;
            // a viewport extent containing 0 is passed over, so a later one may still count.
            if (rh.function == META_SETWINDOWORG && !windowOrg)
                windowOrg = QPoint(p.x, p.y);
            else if (rh.function == META_SETWINDOWEXT && !windowExt)
                windowExt = QSize(p.x, p.y);
            else if (rh.function == META_SETVIEWPORTEXT && !viewportExt && p.x != 0 && p.y != 0)
                viewportExt = QSize(p.x, p.y);
        }
        // The length test keeps a cut-off SetMapMode record from refusing the whole file.
        if (rh.function == META_SETMAPMODE && rec.size >= 2 && !mapMode)
            mapMode = Reader(data.subspan(rec.offset, rec.size), name).U16("SetMapMode");
        records.push_back(rec);
        r.Seek(at + std::size_t(rh.words) * 2, "metafile record");
    }

    int width = 0;
    int height = 0;
    if (placeable) {
        width = ScaledToScreen(frame.width(), inch);
        height = ScaledToScreen(frame.height(), inch);
    } else if (!windowExt || windowExt->width() == 0 || windowExt->height() == 0) {
        // Neither header nor window extent: the box of what the records draw, in pixels.
        frame = DrawnExtent(data, records);
        if (frame.isEmpty())
            r.Fail("metafile has no placeable header and no window extent");
        width = frame.width();
        height = frame.height();
    } else {
        // The window extent is the picture's box; a viewport extent gives its size on the
        // device, else the units are taken at their default length.
        const QPoint org = windowOrg.value_or(QPoint(0, 0));
        // Negative extents stay negative in the frame, so the player can map a flipped axis; only
        // the pixel size loses the sign.
        frame = QRect(org.x(), org.y(), windowExt->width(), windowExt->height());
        if (viewportExt) {
            width = std::abs(viewportExt->width());
            height = std::abs(viewportExt->height());
        } else {
            // With no SetMapMode record the twips default applies: an extent of 2880 becomes 2
            // inches, or 192 pixels.
            const int units = UnitsPerInchOfMapMode(mapMode.value_or(0));
            width = ScaledToScreen(windowExt->width(), units);
            height = ScaledToScreen(windowExt->height(), units);
        }
    }
    qCDebug(lcPictures) << name.c_str() << (placeable ? "placeable" : "without placeable header")
                        << "frame" << frame << "sized" << width << "x" << height;
    CheckPictureSize(width, height, name);

    // data must not be a view of data_ itself, since a vector cannot be assigned from its own
    // elements.
    data_.assign(data.begin(), data.end());
    records_ = std::move(records);
    placeable_ = placeable;
    frame_ = frame;
    objectCount_ = header.objects;
    width_ = width;
    height_ = height;
    Changed();
}

void TMetafile::LoadFromFile(const std::string& dosName)
{
    const auto bytes = ReadPictureFile(dosName);
    LoadFromData(bytes, dosName);
}

void TMetafile::SaveToFile(const std::string& dosName) const
{
    WritePictureFile(dosName, data_);
}

// The copy constructor and operator= are deleted, so copying goes through here. The record offsets
// stay valid in the copy because they count from the start of data_.
void TMetafile::Assign(const TMetafile& other)
{
    if (&other == this)
        return;
    data_ = other.data_;
    records_ = other.records_;
    placeable_ = other.placeable_;
    frame_ = other.frame_;
    objectCount_ = other.objectCount_;
    width_ = other.width_;
    height_ = other.height_;
    Changed();
}

void TMetafile::Draw(TCanvas& canvas, const TRect& rect) const
{
    DrawReporting(canvas, rect);
}

// With no records or an empty rect the painter is left untouched and the result is false.
// Otherwise save and restore keep the painter state set during playing from reaching the caller's
// later drawing.
bool TMetafile::DrawReporting(TCanvas& canvas, const TRect& rect) const
{
    if (records_.empty() || rect.IsEmpty())
        return false;
    QPainter& p = canvas.Painter();
    p.save();
    const bool drew = PlayMetafile(*this, p, rect);
    p.restore();
    return drew;
}
