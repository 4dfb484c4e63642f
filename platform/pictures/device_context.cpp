// The device context's state: mapping, objects, tools and clipping.
#include "platform/pictures/device_context.h"

#include "platform/graphics/gdi_constants.h"
#include "platform/graphics/gdi_geometry.h"
#include "platform/graphics/raster_ops.h"
#include "platform/pictures/bmp_format.h"

#include <algorithm>
#include <cmath>

namespace gdi {

namespace {

// Holds the drawing state that picture records change (mapping, selected tools, palette, clip) in
// dc_ and turns it into settings on a QPainter. The mapping setters change a part of dc_ and then
// run UpdateTransform, which rebuilds xf_, the logical-to-device transform behind Map, the pen
// width and the clip boxes. Objects sit in a table of slots; selecting one copies it into dc_, so
// deleting it later does not disturb the selection. Changes to tools or clip reach the painter
// when Prepare runs, so it has to come after the last state change and before a draw.
constexpr std::size_t kMaxSaveDepth = 1024;

// The length of a logical unit of the fixed mapping modes, in millimetres.
double MillimetresPerUnit(int mapMode)
{
    // The English modes are fractions of an inch: 0.01 inch is 0.254 mm, and a twip is 1/1440 of
    // 25.4 mm. Zero means the mode has no fixed unit, which UpdateTransform tests for.
    switch (mapMode) {
    case MM_LOMETRIC:
        return 0.1;
    case MM_HIMETRIC:
        return 0.01;
    case MM_LOENGLISH:
        return 0.254;
    case MM_HIENGLISH:
        return 0.0254;
    case MM_TWIPS:
        return 25.4 / 1440;
    default:
        return 0;
    }
}

// Qt orders transform types by complexity, so anything above TxScale rotates, shears or projects.
// A mirrored page is still a scale and does not count as turned.
bool Turned(const QTransform& m)
{
    return m.type() > QTransform::TxScale;
}

} // namespace

// Takes the painter's transform at construction as base_, which Prepare puts back before drawing.
// The object table gets its size here, and the create methods never enlarge it.
DeviceContext::DeviceContext(QPainter& painter, const QRect& target, const QTransform& fit,
    std::size_t objectSlots, const DcRules& rules)
    : p_(painter)
    , target_(target)
    , base_(painter.worldTransform())
    , fit_(fit)
    , rules_(rules)
{
    objects_.resize(objectSlots);
    UpdateTransform();
}

// --- state and mapping ------------------------------------------------------------------

void DeviceContext::SaveDC()
{
    // Saves past the limit are ignored, which bounds the copies of the state a picture can pile
    // up.
    if (saved_.size() < kMaxSaveDepth)
        saved_.push_back(dc_);
}

// A negative n counts back from the newest save, a positive one names a level from 1. With three
// saves, -1 and 3 both give index 2. An n of zero or out of range leaves the state as it is.
void DeviceContext::RestoreDC(int n)
{
    std::size_t level;
    if (n < 0) {
        // Widened before negating, because the negative of the smallest int does not fit an int.
        if (std::uint64_t(-std::int64_t(n)) > saved_.size())
            return;
        level = saved_.size() - std::size_t(-std::int64_t(n));
    } else {
        if (n == 0 || std::size_t(n) > saved_.size())
            return;
        level = std::size_t(n) - 1;
    }
    dc_ = saved_[level];
    // The restored level goes as well as the newer ones, so the copy above has to come first.
    saved_.resize(level);
    // xf_ is not part of dc_, so it must be worked out again from the restored mapping.
    UpdateTransform();
}

void DeviceContext::UpdateTransform()
{
    // A scale of 1 stands when neither branch below applies, as in MM_TEXT under map-mode rules.
    double ax = 1, ay = 1;
    const double mm = MillimetresPerUnit(dc_.mapMode);
    if (rules_.pages == DcRules::Pages::MapModes && mm > 0) {
        ax = mm * rules_.pixelsPerMillimetreX;
        ay = -mm * rules_.pixelsPerMillimetreY; // these modes count y upwards
    } else if (rules_.pages == DcRules::Pages::Extents || dc_.mapMode == MM_ISOTROPIC
        || dc_.mapMode == MM_ANISOTROPIC) {
        // A zero window extent counts as 1, to avoid dividing by zero. A window 1000 wide on a
        // viewport 500 wide gives ax = 0.5.
        const double wx = dc_.winExt.width() == 0 ? 1 : dc_.winExt.width();
        const double wy = dc_.winExt.height() == 0 ? 1 : dc_.winExt.height();
        ax = dc_.vpExt.width() / wx;
        ay = dc_.vpExt.height() / wy;
        // copysign keeps each axis's direction: scales of 0.5 and -0.25 become 0.25 and -0.25.
        if (dc_.mapMode == MM_ISOTROPIC) { // equal scales, the smaller one
            const double m = std::min(std::abs(ax), std::abs(ay));
            ax = std::copysign(m, ax);
            ay = std::copysign(m, ay);
        }
    }
    // The offsets make the window origin land on the viewport origin. With winOrg.x 100, ax 0.5
    // and vpOrg.x 10 the offset is 10 - 50 = -40, so x = 100 maps to 50 - 40 = 10.
    const QTransform page(
        ax, 0, 0, ay, dc_.vpOrg.x() - dc_.winOrg.x() * ax, dc_.vpOrg.y() - dc_.winOrg.y() * ay);
    // Qt applies the leftmost factor first: world, then page, then the fit to the target. Another
    // order would scale the offsets wrongly.
    xf_ = dc_.world * page * fit_;
}

void DeviceContext::SetMapMode(int mode)
{
    dc_.mapMode = mode;
    UpdateTransform();
}

void DeviceContext::SetWindowOrg(QPointF org)
{
    dc_.winOrg = org;
    UpdateTransform();
}

void DeviceContext::SetWindowExt(QSizeF ext)
{
    dc_.winExt = ext;
    UpdateTransform();
}

void DeviceContext::SetViewportOrg(QPointF org)
{
    dc_.vpOrg = org;
    UpdateTransform();
}

void DeviceContext::SetViewportExt(QSizeF ext)
{
    dc_.vpExt = ext;
    UpdateTransform();
}

void DeviceContext::OffsetWindowOrg(QPointF by)
{
    dc_.winOrg += by;
    UpdateTransform();
}

void DeviceContext::OffsetViewportOrg(QPointF by)
{
    dc_.vpOrg += by;
    UpdateTransform();
}

namespace {
// Multiplies before dividing, and with `round` drops the fraction toward zero: 100 * 2 / 3 gives
// 66. The callers rule out zero denominators.
QSizeF dc_Scaled(QSizeF ext, double xNum, double xDen, double yNum, double yDen, bool round)
{
    const double w = ext.width() * xNum / xDen, h = ext.height() * yNum / yDen;
    return round ? QSizeF(std::trunc(w), std::trunc(h)) : QSizeF(w, h);
}
} // namespace

void DeviceContext::ScaleWindowExt(double xNum, double xDen, double yNum, double yDen, bool round)
{
    if (xDen == 0 || yDen == 0)
        return;
    dc_.winExt = dc_Scaled(dc_.winExt, xNum, xDen, yNum, yDen, round);
    UpdateTransform();
}

void DeviceContext::ScaleViewportExt(double xNum, double xDen, double yNum, double yDen, bool round)
{
    if (xDen == 0 || yDen == 0)
        return;
    dc_.vpExt = dc_Scaled(dc_.vpExt, xNum, xDen, yNum, yDen, round);
    UpdateTransform();
}

void DeviceContext::SetWorldTransform(const QTransform& m)
{
    dc_.world = m;
    UpdateTransform();
}

// A left multiply makes m act before the current world transform, a right multiply after it. An
// unknown mode changes nothing.
void DeviceContext::ModifyWorldTransform(const QTransform& m, std::uint32_t mode)
{
    switch (mode) {
    case MWT_IDENTITY:
        dc_.world = QTransform();
        break;
    case MWT_LEFTMULTIPLY:
        dc_.world = m * dc_.world;
        break;
    case MWT_RIGHTMULTIPLY:
        dc_.world = dc_.world * m;
        break;
    case MWT_SET:
        dc_.world = m;
        break;
    default:
        return;
    }
    UpdateTransform();
}

void DeviceContext::SetArcDirection(int direction)
{
    dc_.clockwise = direction == AD_CLOCKWISE;
}

// The current position stays logical, while an open path receives device points. Later mapping
// changes therefore move the position's image but not the path points already added.
void DeviceContext::MoveTo(QPointF logical)
{
    dc_.pos = logical;
    if (inPath_)
        path_.moveTo(Map(logical));
}

// Each axis is clamped on its own, so a point far outside keeps its other coordinate.
QPointF DeviceContext::Map(QPointF logical) const
{
    const QPointF d = xf_.map(logical);
    return { std::clamp(d.x(), -kCoordLimit, kCoordLimit),
        std::clamp(d.y(), -kCoordLimit, kCoordLimit) };
}

double SnapToPixel(double device)
{
    // GDI holds device points to a sixteenth of a pixel: one nearer a pixel's edge than that
    // is on it.
    const double whole = std::round(device);
    // 1/16 is 0.0625, so 10.05 snaps to 10 while 10.07 stays as it is.
    return std::abs(device - whole) < 1.0 / 16 ? whole : device;
}

QPointF DeviceContext::MapToPixel(QPointF logical) const
{
    const QPointF d = Map(logical);
    return { SnapToPixel(d.x()), SnapToPixel(d.y()) };
}

// Maps two opposite corners, which is enough for an upright page; for a turned one the clip
// methods use xf_.mapRect instead. normalized() repairs the negative height that an upward y axis
// produces.
QRectF DeviceContext::MapRect(QRectF logical) const
{
    return QRectF(Map(logical.topLeft()), Map(logical.bottomRight())).normalized();
}

// A reference is either a palette index, marked by its high byte, or a colour with red in the
// lowest byte, so 0x0000FF is red. An index with no palette selected, or past its end, gives
// black.
QColor DeviceContext::Color(std::uint32_t ref) const
{
    if ((ref >> 24) == kPaletteIndexTag) {
        const std::size_t i = ref & 0xFFFF;
        if (dc_.palette && i < dc_.palette->colors.size()) {
            const QRgb c = dc_.palette->colors[i];
            return QColor(qRed(c), qGreen(c), qBlue(c));
        }
        return Qt::black;
    }
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

// --- objects ----------------------------------------------------------------------------

void DeviceContext::CreateObject(Object obj)
{
    // The caller gives no slot, so it follows from the order of creates and deletes: a freed slot
    // is taken first, then the next one not yet handed out. Later records find the object by that
    // number.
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

// The caller names the slot, and an object already there is replaced. freed_ and unused_ stay
// untouched, since they serve the other overload.
void DeviceContext::CreateObject(std::uint32_t slot, Object obj)
{
    // Slot 0 is the metafile itself; others beyond the header's table are dropped.
    if (slot == 0 || slot >= objects_.size())
        return;
    objects_[slot] = std::move(obj);
}

void DeviceContext::DeleteObject(std::uint32_t index)
{
    // Ignoring an empty slot also keeps a repeated delete from putting the same index in freed_
    // twice, which would hand one slot to two objects.
    if (index >= objects_.size() || std::holds_alternative<std::monostate>(objects_[index]))
        return;
    if (rules_.table == DcRules::Slots::Named && index == 0)
        return;
    objects_[index] = std::monostate {};
    if (rules_.table == DcRules::Slots::LowestFree)
        freed_.push(index);
}

// Null means the index is past the table; an empty slot still gives a pointer, to a monostate.
Object* DeviceContext::ObjectAt(std::uint32_t index)
{
    return index < objects_.size() ? &objects_[index] : nullptr;
}

// Null also when the slot is empty or holds another kind of object.
const Brush* DeviceContext::BrushAt(std::uint32_t index) const
{
    return index < objects_.size() ? std::get_if<Brush>(&objects_[index]) : nullptr;
}

const Region* DeviceContext::RegionAt(std::uint32_t index) const
{
    return index < objects_.size() ? std::get_if<Region>(&objects_[index]) : nullptr;
}

const std::vector<QRgb>* DeviceContext::PaletteColors() const
{
    return dc_.palette ? &dc_.palette->colors : nullptr;
}

void DeviceContext::SelectObject(std::uint32_t index)
{
    // The flag bit marks a stock object, which is built here and needs no table slot.
    if (index & kStockObject) {
        const std::uint32_t stock = index & ~kStockObject;
        switch (stock) {
        case WHITE_BRUSH:
        case LTGRAY_BRUSH:
        case GRAY_BRUSH:
        case DKGRAY_BRUSH:
        case BLACK_BRUSH: {
            // Indexed by the stock number itself, which works because WHITE_BRUSH to BLACK_BRUSH
            // are 0 to 4 in this order.
            static constexpr std::uint32_t kGrays[] = { 0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0 };
            dc_.brush = Brush { BS_SOLID, kGrays[stock], 0, {} };
            break;
        }
        case NULL_BRUSH:
            dc_.brush = Brush { BS_NULL, 0, 0, {} };
            break;
        case WHITE_PEN:
            // Stock pens are cosmetic, so PenWidth gives them one pixel at any scale.
            dc_.pen = Pen { PS_SOLID, 0, 0xFFFFFF, true };
            break;
        case BLACK_PEN:
            dc_.pen = Pen { PS_SOLID, 0, 0, true };
            break;
        case NULL_PEN:
            dc_.pen = Pen { PS_NULL, 0, 0, true };
            break;
        case OEM_FIXED_FONT:
        case ANSI_FIXED_FONT:
        case ANSI_VAR_FONT:
        case SYSTEM_FONT:
        case DEVICE_DEFAULT_FONT:
        case SYSTEM_FIXED_FONT:
        case DEFAULT_GUI_FONT:
            dc_.font = wmf::TextFont {};
            break;
        case DEFAULT_PALETTE:
            dc_.palette.reset();
            break;
        default:
            break;
        }
        return;
    }
    if (index >= objects_.size())
        return;
    // A region is mapped by the transform in force now and replaces the old clip; later mapping
    // changes do not move it. A palette has no effect here, as SelectPalette handles those, and an
    // empty slot has none either.
    const Object& o = objects_[index];
    if (auto* pen = std::get_if<Pen>(&o))
        dc_.pen = *pen;
    else if (auto* brush = std::get_if<Brush>(&o))
        dc_.brush = *brush;
    else if (auto* font = std::get_if<wmf::TextFont>(&o))
        dc_.font = *font;
    else if (auto* region = std::get_if<Region>(&o))
        dc_.clip = DeviceRegion(region->logical); // selecting a region clips to it
}

// The palette is copied once into a shared constant, so saved states can hold it without copying
// the colours again. An index of another kind keeps the current palette.
void DeviceContext::SelectPalette(std::uint32_t index)
{
    if (index < objects_.size())
        if (auto* pal = std::get_if<Palette>(&objects_[index]))
            dc_.palette = std::make_shared<const Palette>(*pal);
}

// --- tools ------------------------------------------------------------------------------

bool DeviceContext::PenNull() const
{
    // The style word also carries end cap and join bits, so it is masked before comparing.
    return (dc_.pen.style & PS_STYLE_MASK) == PS_NULL;
}

double DeviceContext::PageScale() const
{
    // An upright page scales a width by the mean of its two scales; a turned one by the
    // square root of its area's scale.
    if (!Turned(xf_))
        return (std::abs(xf_.m11()) + std::abs(xf_.m22())) / 2;
    // The determinant is the scale of an area: a page doubled and turned by 45 degrees has 4,
    // which gives 2.
    return std::sqrt(std::abs(xf_.determinant()));
}

double DeviceContext::PenWidth() const
{
    if (dc_.pen.cosmetic)
        return 1;
    // Wider than the target it would only cover it; a hostile width must not reach the stroker.
    const double cap = 4.0 * std::max(target_.width(), target_.height()) + 16;
    // Rounded to whole pixels and at least 1: a width of 3 at scale 0.5 is 1.5 and becomes 2, and
    // a width of 0 becomes 1. On a 100 by 50 target the cap is 416.
    const double w = Turned(xf_)
        ? std::abs(dc_.pen.width) * PageScale()
        : std::abs(dc_.pen.width * (std::abs(xf_.m11()) + std::abs(xf_.m22())) / 2);
    return std::clamp(std::round(w), 1.0, cap);
}

QPen DeviceContext::MakePen() const
{
    if (PenNull())
        return QPen(Qt::NoPen);
    QPen pen(Color(dc_.pen.color));
    const double w = PenWidth();
    pen.setWidthF(w);
    // The width is already in device pixels; a cosmetic pen keeps the painter's own transform from
    // scaling it again.
    pen.setCosmetic(true);
    // Styled lines exist for thin pens and geometric ones; other wide pens draw solid.
    static constexpr Qt::PenStyle kStyles[]
        = { Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine };
    const std::uint32_t style = dc_.pen.style & PS_STYLE_MASK;
    // Styles below PS_NULL are 0 to 4, the bounds of kStyles. Higher ones, such as PS_INSIDEFRAME,
    // stay solid.
    if (style < PS_NULL && (w <= 1 || (dc_.pen.style & PS_GEOMETRIC)))
        pen.setStyle(kStyles[style]);
    switch (dc_.pen.style & PS_ENDCAP_MASK) {
    case PS_ENDCAP_SQUARE:
        pen.setCapStyle(Qt::SquareCap);
        break;
    case PS_ENDCAP_FLAT:
        pen.setCapStyle(Qt::FlatCap);
        break;
    default:
        // Round is the default cap, but a thin line gets flat ends.
        pen.setCapStyle(w <= 1 ? Qt::FlatCap : Qt::RoundCap);
        break;
    }
    switch (dc_.pen.style & PS_JOIN_MASK) {
    case PS_JOIN_BEVEL:
        pen.setJoinStyle(Qt::BevelJoin);
        break;
    case PS_JOIN_MITER:
        pen.setJoinStyle(Qt::MiterJoin);
        break;
    default:
        pen.setJoinStyle(Qt::RoundJoin);
        break;
    }
    return pen;
}

QBrush DeviceContext::MakeBrush(const Brush& b) const
{
    switch (b.style) {
    case BS_NULL:
        return Qt::NoBrush;
    case BS_HATCHED:
        // The colour goes to the hatch lines; the gaps take the background that Prepare sets when
        // bkMode is OPAQUE.
        return QBrush(Color(b.color), HatchStyle(b.hatch));
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT:
        if (b.monochrome && !b.pattern.isNull()) {
            QImage colored = b.pattern;
            // Entry 0 takes the text colour and entry 1 the background colour, matching the
            // indices MonochromePattern writes. The colours are read at this point, so the same
            // brush can look different from one draw to the next.
            colored.setColorTable({ Color(dc_.textColor).rgb(), Color(dc_.bkColor).rgb() });
            return QBrush(colored.convertToFormat(QImage::Format_RGB32));
        }
        if (!b.pattern.isNull())
            return QBrush(b.pattern);
        return QBrush(Color(b.color));
    default:
        return QBrush(Color(b.color));
    }
}

// Rebuilds the pen when a value it depends on has changed. Comparing the resolved colour and pixel
// width, not the recorded ones, catches a new palette or mapping too. The reference shows the new
// pen after a later call rebuilds it.
const QPen& DeviceContext::CurrentPen()
{
    MadePen& m = madePen_;
    const Pen& pen = dc_.pen;
    const double width = PenNull() ? 0 : PenWidth();
    const QRgb rgb = Color(pen.color).rgb();
    if (!m.valid || m.from.style != pen.style || m.from.cosmetic != pen.cosmetic || m.width != width
        || m.rgb != rgb)
        m = { true, pen, width, rgb, MakePen() };
    return m.pen;
}

const QBrush& DeviceContext::CurrentBrush()
{
    MadeBrush& m = madeBrush_;
    const Brush& b = dc_.brush;
    const QRgb rgb = Color(b.color).rgb();
    // cacheKey identifies the image contents without comparing pixels.
    const qint64 pattern = b.pattern.isNull() ? 0 : b.pattern.cacheKey();
    // Text and background colours count for monochrome patterns alone, so changing them does not
    // rebuild other brushes.
    const QRgb fore = b.monochrome ? Color(dc_.textColor).rgb() : 0;
    const QRgb back = b.monochrome ? Color(dc_.bkColor).rgb() : 0;
    if (!m.valid || m.style != b.style || m.hatch != b.hatch || m.rgb != rgb || m.pattern != pattern
        || m.fore != fore || m.back != back)
        m = { true, b.style, b.hatch, rgb, pattern, fore, back, MakeBrush(b) };
    return m.brush;
}

// Shares the brush cache type, but the colour is the one key that matters; the other fields are
// filler.
const QBrush& DeviceContext::Background()
{
    MadeBrush& m = madeBackground_;
    const QRgb rgb = Color(dc_.bkColor).rgb();
    if (!m.valid || m.rgb != rgb)
        m = { true, 0, 0, rgb, 0, 0, 0, QBrush(QColor(rgb)) };
    return m.brush;
}

Qt::FillRule DeviceContext::FillRule() const
{
    return dc_.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
}

// The painter goes back to base_ because shapes reach it already mapped through xf_; leaving
// another transform on it would map them twice.
void DeviceContext::Prepare(bool fill, bool stroke)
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
    p_.setBackgroundMode(dc_.bkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
    p_.setBackground(Background());
    SetComposition(p_, Rop2Composition(dc_.rop2));
    // Comes after the transform is reset, since Qt reads a clip region in the painter's current
    // coordinates.
    ApplyClip();
}

// --- clipping ---------------------------------------------------------------------------

void DeviceContext::ApplyClip()
{
    // Setting a clip region is costly; most records draw under the same one.
    if (clipApplied_ && appliedClip_ == dc_.clip)
        return;
    // An absent clip equals an appliedClip_ that was never set, so this flag is what makes the
    // first call confine the painter to the target.
    clipApplied_ = true;
    appliedClip_ = dc_.clip;
    QRegion clip(target_);
    if (dc_.clip)
        clip &= *dc_.clip;
    p_.setClipRegion(clip);
}

QRegion DeviceContext::DeviceRegion(const QRegion& logical) const
{
    QRegion out;
    // Edges are built from width and height because QRect's right() is one less than left + width.
    // A rectangle 10 wide from 0, at scale 0.5 with no offset, spans 0 to 5; fractional edges then
    // grow outward to whole pixels.
    for (const QRect& r : logical)
        out += MapRect(
            QRectF(QPointF(r.left(), r.top()), QPointF(r.left() + r.width(), r.top() + r.height())))
                   .toAlignedRect();
    return out;
}

// The boxes go through the fit alone, so they must already be past the world and page mapping.
// Boxes that map to nothing are left out.
QRegion DeviceContext::FittedRegion(std::span<const QRectF> boxes) const
{
    std::vector<QRect> out;
    out.reserve(boxes.size());
    for (const QRectF& box : boxes) {
        const QRectF d = fit_.mapRect(box);
        if (!d.isEmpty())
            out.push_back(d.toAlignedRect().intersected(target_.adjusted(-1, -1, 1, 1)));
    }
    QRegion region;
    region.setRects(out.data(), int(out.size()));
    return region;
}

// An empty optional removes the clip, which leaves the target as the limit. The region must
// already be in device coordinates.
void DeviceContext::SelectClipRgn(const std::optional<QRegion>& device)
{
    dc_.clip = device;
}

void DeviceContext::Combine(const QRegion& region, int mode)
{
    // With no clip set, the target stands in for it, so RGN_DIFF cuts a hole out of the target.
    const QRegion current = dc_.clip ? *dc_.clip : QRegion(target_);
    switch (mode) {
    case RGN_AND:
        dc_.clip = current & region;
        break;
    case RGN_OR:
        dc_.clip = current | region;
        break;
    case RGN_XOR:
        dc_.clip = current ^ region;
        break;
    case RGN_DIFF:
        dc_.clip = current - region;
        break;
    default:
        // Other modes, RGN_COPY among them, replace the clip.
        dc_.clip = region;
        break;
    }
}

void DeviceContext::ExtSelectClipRgn(const QRegion& device, int mode)
{
    Combine(device, mode);
}

namespace {
QRect dc_ClipBox(const QRectF& device, const QRect& target)
{
    // Cut to the target, so a far box cannot grow the region past int coordinates.
    return device.toAlignedRect().intersected(target.adjusted(-1, -1, 1, 1));
}
} // namespace

void DeviceContext::IntersectClipRect(QRectF logical)
{
    // On a turned page this is the upright box around the turned rectangle, so the clip is larger
    // than the rectangle itself.
    const QRectF device = Turned(xf_) ? xf_.mapRect(logical) : MapRect(logical);
    Combine(QRegion(dc_ClipBox(device, target_)), RGN_AND);
}

void DeviceContext::ExcludeClipRect(QRectF logical)
{
    const QRectF device = Turned(xf_) ? xf_.mapRect(logical) : MapRect(logical);
    Combine(QRegion(dc_ClipBox(device, target_)), RGN_DIFF);
}

void DeviceContext::OffsetClipRgn(QPointF logical)
{
    if (!dc_.clip)
        return;
    // An offset is a distance, so the mapping's translation must drop out: a logical 10 at scale
    // 0.5 moves the clip 5 pixels wherever the origin lies.
    const QPointF d = Turned(xf_) ? xf_.map(logical) - xf_.map(QPointF(0, 0))
                                  : QPointF(logical.x() * xf_.m11(), logical.y() * xf_.m22());
    dc_.clip->translate(int(std::lround(d.x())), int(std::lround(d.y())));
}

Palette ReadLogPalette(RecordReader& r)
{
    // Read to step past the version word in front of the entry count.
    r.U16("CreatePalette");
    const std::size_t n = r.U16("CreatePalette");
    // The full table is asked for before memory is reserved: 256 entries need 1024 bytes.
    r.Need(n * 4, "CreatePalette");
    Palette pal;
    pal.colors.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto e = r.Bytes(4, "CreatePalette");
        // The fourth byte of an entry holds flags and is dropped.
        pal.colors.push_back(qRgb(e[0], e[1], e[2]));
    }
    return pal;
}

QImage MonochromePattern(std::span<const std::uint8_t> dib, std::size_t bitsOffset)
{
    // Decoded again through a black and white table of its own, so that white pixels are the
    // 1 bits whatever the recorded table held (RGB values, palette indices or nothing).
    const std::size_t header = dib.size() >= 4 ? std::size_t(dib[0]) | std::size_t(dib[1]) << 8
            | std::size_t(dib[2]) << 16 | std::size_t(dib[3]) << 24
                                               : 0;
    // A 12-byte core header is followed by three-byte colours, the longer ones by four-byte
    // colours. With no offset given, a 40-byte header puts the bits at 40 + 8 = 48.
    const std::size_t entry = header == 12 ? 3 : 4;
    const std::size_t bits = bitsOffset ? bitsOffset : header + 2 * entry;
    if (header < 12 || header > dib.size() || bits < header || bits > dib.size())
        throw EInvalidGraphic("pattern brush: bitmap header or bits outside the record");
    std::vector<std::uint8_t> bw(dib.begin(), dib.begin() + std::ptrdiff_t(header));
    // Bytes 32 to 35 are the info header's colorsUsed; zero there means the full table for the bit
    // depth, which is two entries at one bit.
    if (header >= 36) // two colours, whatever the count the header named
        std::fill_n(bw.begin() + 32, 4, std::uint8_t(0));
    // The zeros added are entry 0, black, and a blank entry 1, whose three colour bytes the next
    // line turns white. After a 40-byte header those are bytes 44 to 46.
    bw.resize(header + 2 * entry, 0);
    std::fill_n(bw.begin() + std::ptrdiff_t(header + entry), 3, std::uint8_t(0xFF));
    // The bits now follow the new table directly, where DecodeDib looks when it is given no
    // offset.
    bw.insert(bw.end(), dib.begin() + std::ptrdiff_t(bits), dib.end());
    const QImage rgb = DecodeDib(bw, "pattern brush").image;
    QImage mask(rgb.size(), QImage::Format_Indexed8);
    mask.setColorTable({ qRgb(0, 0, 0), qRgb(255, 255, 255) });
    for (int y = 0; y < rgb.height(); ++y) {
        // Without useAlpha the decoded image is RGB32, so a row can be read as QRgb values.
        const QRgb* s = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        std::uint8_t* d = mask.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            d[x] = qGray(s[x]) >= 128 ? 1 : 0;
    }
    return mask;
}

// The reader must stand at the italic byte. Eight bytes are consumed in the order of a LOGFONT:
// four fields, three skipped precision and quality bytes, then pitch and family, so the calls
// cannot be reordered.
void ReadLogFontFlags(RecordReader& r, wmf::TextFont& f)
{
    f.italic = r.U8("CreateFont") != 0;
    f.underline = r.U8("CreateFont") != 0;
    f.strikeOut = r.U8("CreateFont") != 0;
    f.charset = r.U8("CreateFont");
    r.Skip(3, "CreateFont");
    f.pitchAndFamily = r.U8("CreateFont");
}

} // namespace gdi
