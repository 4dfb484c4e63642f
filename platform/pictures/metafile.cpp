#include "platform/pictures/metafile.h"

#include "platform/graphics/canvas.h"
#include "platform/pictures/bmp_format.h"
#include "platform/pictures/byte_reader.h"
#include "platform/pictures/metafile_player.h"
#include "platform/pictures/wmf_records.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

using namespace wmf;

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;

QRect DrawnExtent(std::span<const std::uint8_t> data, const std::vector<TMetafile::Record>& records)
{
    int minX = 0, minY = 0, maxX = INT32_MIN, maxY = INT32_MIN;
    int fontHeight = 16;
    auto add = [&](int x, int y) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    };
    for (const auto& rec : records) {
        ByteReader r(data.subspan(rec.offset, rec.size), "metafile record");
        try {
            switch (rec.function) {
            case META_MOVETO:
            case META_LINETO: {
                const int y = r.S16("");
                add(r.S16(""), y);
                break;
            }
            case META_RECTANGLE:
            case META_ELLIPSE:
            case META_ARC:
            case META_PIE:
            case META_CHORD: {
                if (rec.function != META_RECTANGLE && rec.function != META_ELLIPSE)
                    r.Skip(8, "");
                const int b = r.S16(""), rt = r.S16(""), t = r.S16(""), l = r.S16("");
                add(l, t);
                add(rt, b);
                break;
            }
            case META_POLYGON:
            case META_POLYLINE: {
                const int n = r.U16("");
                for (int i = 0; i < n; ++i) {
                    const int x = r.S16("");
                    add(x, r.S16(""));
                }
                break;
            }
            case META_CREATEFONTINDIRECT: {
                const int h = std::abs(r.S16(""));
                fontHeight = h ? h : 16;
                break;
            }
            case META_TEXTOUT: {
                const int n = r.U16("");
                r.Skip(std::size_t(n + (n & 1)), "");
                const int y = r.S16(""), x = r.S16("");
                add(x, y);
                add(x + n * fontHeight * 3 / 5, y + fontHeight * 5 / 4);
                break;
            }
            case META_EXTTEXTOUT: {
                const int y = r.S16(""), x = r.S16(""), n = r.U16("");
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
    if (maxX <= minX || maxY <= minY)
        return {};
    return QRect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace

void TMetafile::LoadFromData(std::span<const std::uint8_t> data, const std::string& name)
{
    ByteReader r(data, name);
    bool placeable = false;
    QRect frame;
    int inch = 0;
    if (data.size() >= 4
        && (data[0] | (data[1] << 8) | (data[2] << 16) | (std::uint32_t(data[3]) << 24))
            == kPlaceableKey) {
        placeable = true;
        r.Need(22, "placeable metafile header");
        r.Skip(6, "placeable metafile header");
        const int left = r.S16("placeable metafile header");
        const int top = r.S16("placeable metafile header");
        const int right = r.S16("placeable metafile header");
        const int bottom = r.S16("placeable metafile header");
        inch = r.U16("placeable metafile header");
        r.Skip(6, "placeable metafile header");
        if (inch == 0)
            r.Fail("placeable header gives 0 units per inch");
        frame = QRect(left, top, right - left, bottom - top);
    }
    const std::size_t headerStart = r.pos;
    const std::uint16_t type = r.U16("metafile header");
    const std::uint16_t headerWords = r.U16("metafile header");
    r.U16("metafile header");
    r.U32("metafile header");
    const std::uint16_t objects = r.U16("metafile header");
    r.U32("metafile header");
    r.U16("metafile header");
    if ((type != 1 && type != 2) || headerWords != 9)
        r.Fail("not a Windows metafile");
    // Every object needs a record of at least six bytes to create it.
    if (std::size_t(objects) * 6 > data.size())
        r.Fail("object count " + std::to_string(objects) + " is larger than the file");
    r.Seek(headerStart + 18, "metafile header");

    std::vector<Record> records;
    std::optional<QPoint> windowOrg;
    std::optional<QSize> windowExt;
    while (r.Remaining() >= 6) {
        const std::size_t at = r.pos;
        const std::uint32_t words = r.U32("metafile record");
        const std::uint16_t function = r.U16("metafile record");
        if (words < 3)
            r.Fail("record " + std::to_string(records.size() + 1) + " at offset "
                + std::to_string(at) + " has size " + std::to_string(words));
        if (std::uint64_t(words) * 2 > data.size() - at)
            r.Fail("record " + std::to_string(records.size() + 1) + " at offset "
                + std::to_string(at) + " runs past the end of the file");
        if (function == META_EOF)
            break;
        const Record rec { function, std::uint32_t(at + 6), std::uint32_t(words * 2 - 6) };
        if (rec.size >= 4 && (function == META_SETWINDOWORG || function == META_SETWINDOWEXT)) {
            const auto p = data.subspan(rec.offset, 4);
            const int y = std::int16_t(p[0] | (p[1] << 8));
            const int x = std::int16_t(p[2] | (p[3] << 8));
            if (function == META_SETWINDOWORG && !windowOrg)
                windowOrg = QPoint(x, y);
            if (function == META_SETWINDOWEXT && !windowExt)
                windowExt = QSize(x, y);
        }
        records.push_back(rec);
        r.pos = at + std::size_t(words) * 2;
    }

    int width = 0;
    int height = 0;
    if (placeable) {
        width = int(std::lround(std::abs(double(frame.width())) * 96.0 / inch));
        height = int(std::lround(std::abs(double(frame.height())) * 96.0 / inch));
        width = std::max(width, 1);
        height = std::max(height, 1);
    } else if (!windowExt || windowExt->width() == 0 || windowExt->height() == 0) {
        // Neither header nor window extent: the box of what the records draw, in pixels.
        frame = DrawnExtent(data, records);
        if (frame.isEmpty())
            r.Fail("metafile has no placeable header and no window extent");
        width = frame.width();
        height = frame.height();
    } else {
        // Without the placeable header the window extent tells the picture's size.
        const QPoint org = windowOrg.value_or(QPoint(0, 0));
        frame = QRect(org.x(), org.y(), windowExt->width(), windowExt->height());
        width = std::abs(windowExt->width());
        height = std::abs(windowExt->height());
    }
    CheckPictureSize(width, height, name);

    data_.assign(data.begin(), data.end());
    records_ = std::move(records);
    placeable_ = placeable;
    frame_ = frame;
    inch_ = inch;
    objectCount_ = objects;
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

void TMetafile::Assign(const TMetafile& other)
{
    if (&other == this)
        return;
    data_ = other.data_;
    records_ = other.records_;
    placeable_ = other.placeable_;
    frame_ = other.frame_;
    inch_ = other.inch_;
    objectCount_ = other.objectCount_;
    width_ = other.width_;
    height_ = other.height_;
    Changed();
}

void TMetafile::Draw(TCanvas& canvas, const TRect& rect) const
{
    if (records_.empty() || rect.IsEmpty())
        return;
    QPainter& p = canvas.Painter();
    p.save();
    PlayMetafile(*this, p, rect);
    p.restore();
}
