/*
 * Parses an enhanced metafile once into a copy of its bytes, an index of its records, a frame in
 * reference-device pixels and a screen size, then draws by replaying the index. Load checks
 * everything on local values and sets the members at the end, so a refused file leaves the earlier
 * picture in place. The index holds offsets into the bytes, so the two must be replaced together,
 * as Load and Assign do. Draw goes through DrawReporting to PlayOn, which decides whether an EMF+
 * player takes part.
 */
#include "platform/pictures/emf_metafile.h"

#include "platform/graphics/canvas.h"
#include "platform/pictures/bmp_format.h"
#include "platform/pictures/emf_player.h"
#include "platform/pictures/emf_records.h"
#include "platform/pictures/emfplus_player.h"
#include "platform/pictures/pictures_log.h"

#include <QPainter>
#include <cmath>

namespace {

using namespace emf;

RectL ReadRect(Reader& r, const char* what)
{
    return r.Read<RectL>(what);
}

int ToScreen(double millimetres)
{
    // At 96 pixels per inch 50.8 mm gives 192. The minimum of 1 keeps a very thin picture from
    // getting a zero side.
    return std::max(1, int(std::lround(millimetres * kScreenPixelsPerInch / 25.4)));
}

} // namespace

void TEnhMetafile::LoadFromData(std::span<const std::uint8_t> data, const std::string& name)
{
    try {
        Load(data, name);
    } catch (const EInvalidGraphic& e) {
        qCDebug(lcPictures) << "enhanced metafile refused:" << e.what();
        throw;
    }
}

void TEnhMetafile::Load(std::span<const std::uint8_t> data, const std::string& name)
{
    Reader r(data, name);
    const auto first = r.Read<RecordHeader>("enhanced metafile header");
    // The size must cover the type and size fields, 8 bytes, as well as the fixed header read
    // below.
    if (first.type != EMR_HEADER || first.size < 8 + kHeaderSize)
        r.Fail("not an enhanced metafile");
    if (!binary::FitsIn(data.size(), 0, first.size))
        r.Fail("header runs past the end of the file");
    Header h;
    h.bounds = ReadRect(r, "enhanced metafile header");
    h.frame = ReadRect(r, "enhanced metafile header");
    h.signature = r.U32("enhanced metafile header");
    if (h.signature != kSignature)
        r.Fail("not an enhanced metafile");
    h.version = r.U32("enhanced metafile header");
    h.bytes = r.U32("enhanced metafile header");
    h.records = r.U32("enhanced metafile header");
    h.handles = r.U16("enhanced metafile header");
    // Read to step over the field; the reads follow the file's order and each one advances the
    // reader.
    r.U16("enhanced metafile header");
    r.Skip(12, "enhanced metafile header"); // description and palette size
    h.devicePixelsX = r.S32("enhanced metafile header");
    h.devicePixelsY = r.S32("enhanced metafile header");
    h.deviceMillimetresX = r.S32("enhanced metafile header");
    h.deviceMillimetresY = r.S32("enhanced metafile header");

    // The reference device's pixel size. Micrometres, when the header has them, are exact,
    // but some writers store values many times too large: other readers then trust the
    // millimetres, and so do we when the two lie more than a millimetre apart.
    double pxPerMmX = 96 / 25.4, pxPerMmY = 96 / 25.4;
    // If one of the four values is zero or negative, the 96-per-inch default stays, which also
    // avoids dividing by zero. Otherwise 1920 pixels over 480 mm give 4 pixels per millimetre.
    if (h.devicePixelsX > 0 && h.devicePixelsY > 0 && h.deviceMillimetresX > 0
        && h.deviceMillimetresY > 0) {
        pxPerMmX = double(h.devicePixelsX) / h.deviceMillimetresX;
        pxPerMmY = double(h.devicePixelsY) / h.deviceMillimetresY;
        // The micrometre fields occupy bytes 100 to 107, so a shorter header does not have them.
        if (first.size >= 108) {
            Reader ext(data.subspan(100, 8), name);
            const std::int32_t umX = ext.S32("header"), umY = ext.S32("header");
            const auto agrees = [](std::int32_t um, std::int32_t mm) {
                // For 508 mm, values from 507000 to 509000 are accepted. The arithmetic is in
                // double because 1000 times a large value would overflow 32 bits.
                return um > 0 && std::abs(double(um) - 1000.0 * mm) <= 1000;
            };
            // Both axes must agree, so the two densities come from the same kind of unit.
            if (agrees(umX, h.deviceMillimetresX) && agrees(umY, h.deviceMillimetresY)) {
                pxPerMmX = 1000.0 * h.devicePixelsX / umX;
                pxPerMmY = 1000.0 * h.devicePixelsY / umY;
            }
        }
    }

    // Widened before subtracting, since the difference of two 32-bit edges may not fit in 32 bits.
    const double fw = double(h.frame.right) - h.frame.left;
    const double fh = double(h.frame.bottom) - h.frame.top;
    QRectF deviceFrame;
    int width = 0, height = 0;
    if (fw > 0 && fh > 0) {
        // The frame is in hundredths of a millimetre: a width of 10000 is 100 mm, so 400 device
        // pixels at 4 per millimetre, and 378 screen pixels at 96 per inch.
        deviceFrame = QRectF(h.frame.left * pxPerMmX / 100, h.frame.top * pxPerMmY / 100,
            fw * pxPerMmX / 100, fh * pxPerMmY / 100);
        width = ToScreen(fw / 100);
        height = ToScreen(fh / 100);
    } else {
        // No frame: the bounds, inclusive, in the reference device's pixels.
        const double bw = double(h.bounds.right) - h.bounds.left + 1;
        const double bh = double(h.bounds.bottom) - h.bounds.top + 1;
        // Inclusive edges 0 and 99 make 100 pixels. Equal or reversed edges make 1 or less and are
        // refused.
        if (bw <= 1 || bh <= 1)
            r.Fail("enhanced metafile has an empty frame");
        deviceFrame = QRectF(h.bounds.left, h.bounds.top, bw, bh);
        width = ToScreen(bw / pxPerMmX);
        height = ToScreen(bh / pxPerMmY);
    }
    CheckPictureSize(width, height, name);

    std::vector<Record> records;
    bool emfPlus = false;
    // Starts after the header, which therefore is not in the record list.
    r.Seek(first.size, "enhanced metafile record");
    // The end record may be absent: the list then simply ends with the data.
    while (r.Remaining() >= binary::kRecordSize<RecordHeader>) {
        const std::size_t at = r.Position();
        const auto rh = r.Read<RecordHeader>("enhanced metafile record");
        // A record cannot be smaller than its own type and size fields, and a size of zero would
        // keep the loop at the same offset forever.
        if (rh.size < 8)
            r.Fail("record " + std::to_string(records.size() + 1) + " at offset "
                + std::to_string(at) + " has size " + std::to_string(rh.size));
        if (!binary::FitsIn(data.size(), at, rh.size))
            r.Fail("record " + std::to_string(records.size() + 1) + " at offset "
                + std::to_string(at) + " runs past the end of the file");
        if (rh.type == EMR_EOF)
            break;
        // A comment's identifier follows the type, the size and the data length, hence offset 12
        // and at least 16 bytes.
        if (rh.type == EMR_GDICOMMENT && rh.size >= 16
            && binary::LoadLe<std::uint32_t>(data.data() + at + 12) == kEmfPlusComment)
            emfPlus = true;
        records.push_back({ rh.type, std::uint32_t(at), rh.size });
        r.Seek(at + rh.size, "enhanced metafile record");
    }
    qCDebug(lcPictures) << name.c_str() << "enhanced metafile, frame" << deviceFrame << "sized"
                        << width << "x" << height << records.size() << "records"
                        << (emfPlus ? "with EMF+" : "");

    data_.assign(data.begin(), data.end());
    records_ = std::move(records);
    deviceFrame_ = deviceFrame;
    pxPerMmX_ = pxPerMmX;
    pxPerMmY_ = pxPerMmY;
    handles_ = h.handles;
    emfPlus_ = emfPlus;
    width_ = width;
    height_ = height;
    Changed();
}

void TEnhMetafile::LoadFromFile(const std::string& dosName)
{
    const auto bytes = ReadPictureFile(dosName);
    LoadFromData(bytes, dosName);
}

void TEnhMetafile::SaveToFile(const std::string& dosName) const
{
    WritePictureFile(dosName, data_);
}

void TEnhMetafile::Assign(const TEnhMetafile& other)
{
    if (&other == this)
        return;
    data_ = other.data_;
    records_ = other.records_;
    deviceFrame_ = other.deviceFrame_;
    pxPerMmX_ = other.pxPerMmX_;
    pxPerMmY_ = other.pxPerMmY_;
    handles_ = other.handles_;
    emfPlus_ = other.emfPlus_;
    width_ = other.width_;
    height_ = other.height_;
    Changed();
}

void TEnhMetafile::Draw(TCanvas& canvas, const TRect& rect) const
{
    DrawReporting(canvas, rect);
}

bool TEnhMetafile::DrawReporting(TCanvas& canvas, const TRect& rect) const
{
    return PlayOn(canvas.Painter(), rect);
}

bool TEnhMetafile::PlayOn(QPainter& p, const TRect& rect) const
{
    // Covers both a picture that is not loaded, whose frame would be empty, and a target without
    // area.
    if (records_.empty() || rect.IsEmpty())
        return false;
    p.save();
    bool drew = false;
    if (emfplus::PlanOf(*this).Draws()) {
        // The EMF+ records draw on the reference device's pixels, as the EMF records do.
        const QRect target = rect.ToQRect();
        const QRectF frame = deviceFrame_;
        // Moves the frame's corner to the origin, scales it to the target's size, then moves it to
        // the target. With a frame 400 wide at 50 and a target 200 wide at 10, x = 250 becomes
        // 200, then 100, then 110.
        const emfplus::Surface surface { p, p.worldTransform(),
            QTransform::fromTranslate(-frame.left(), -frame.top())
                * QTransform::fromScale(
                    target.width() / frame.width(), target.height() / frame.height())
                * QTransform::fromTranslate(target.left(), target.top()),
            target };
        emfplus::Player plus(surface);
        drew = emf::PlayEnhMetafile(*this, p, rect, &plus);
        // Either player may have drawn, so the results are joined.
        drew = plus.Drew() || drew;
    } else {
        drew = emf::PlayEnhMetafile(*this, p, rect);
    }
    p.restore();
    return drew;
}
