#include "platform/pictures/metafile.h"

#include "platform/graphics/canvas.h"
#include "platform/pictures/bmp_format.h"
#include "platform/pictures/byte_reader.h"
#include "platform/text/text.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainterPath>
#include <QRegion>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <queue>
#include <variant>

namespace {

// Record functions of the Windows metafile format.
enum : std::uint16_t {
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_REALIZEPALETTE = 0x0035,
    META_SETPALENTRIES = 0x0037,
    META_CREATEPALETTE = 0x00F7,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETPOLYFILLMODE = 0x0106,
    META_SETTEXTCHAREXTRA = 0x0108,
    META_RESTOREDC = 0x0127,
    META_INVERTREGION = 0x012A,
    META_PAINTREGION = 0x012B,
    META_SELECTCLIPREGION = 0x012C,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPATTERNBRUSH = 0x01F9,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SETVIEWPORTORG = 0x020D,
    META_SETVIEWPORTEXT = 0x020E,
    META_OFFSETWINDOWORG = 0x020F,
    META_OFFSETVIEWPORTORG = 0x0211,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_OFFSETCLIPRGN = 0x0220,
    META_FILLREGION = 0x0228,
    META_SELECTPALETTE = 0x0234,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410,
    META_SCALEVIEWPORTEXT = 0x0412,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_SETPIXEL = 0x041F,
    META_FRAMEREGION = 0x0429,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D,
    META_CREATEREGION = 0x06FF,
    META_ARC = 0x0817,
    META_PIE = 0x081A,
    META_CHORD = 0x0830,
    META_BITBLT = 0x0922,
    META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32,
    META_STRETCHBLT = 0x0B23,
    META_DIBSTRETCHBLT = 0x0B41,
    META_SETDIBTODEV = 0x0D33,
    META_STRETCHDIB = 0x0F43,
};

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr int kMaxSaveDepth = 1024;
constexpr double kMaxFontPixels = 4096;
// Far outside any target; keeps Qt's rasteriser away from absurd coordinates.
constexpr double kCoordLimit = 1.0e6;

// Symbol font code points 0x20..0xFF as Unicode (0 = same as the code).
constexpr std::array<char16_t, 224> kSymbolToUnicode = {
    // 0x20
    0,
    0,
    0x2200,
    0,
    0x2203,
    0,
    0,
    0x220B,
    0,
    0,
    0x2217,
    0,
    0,
    0x2212,
    0,
    0,
    // 0x30
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    // 0x40
    0x2245,
    0x0391,
    0x0392,
    0x03A7,
    0x0394,
    0x0395,
    0x03A6,
    0x0393,
    0x0397,
    0x0399,
    0x03D1,
    0x039A,
    0x039B,
    0x039C,
    0x039D,
    0x039F,
    // 0x50
    0x03A0,
    0x0398,
    0x03A1,
    0x03A3,
    0x03A4,
    0x03A5,
    0x03C2,
    0x03A9,
    0x039E,
    0x03A8,
    0x0396,
    0,
    0x2234,
    0,
    0x22A5,
    0,
    // 0x60
    0x203E,
    0x03B1,
    0x03B2,
    0x03C7,
    0x03B4,
    0x03B5,
    0x03C6,
    0x03B3,
    0x03B7,
    0x03B9,
    0x03D5,
    0x03BA,
    0x03BB,
    0x03BC,
    0x03BD,
    0x03BF,
    // 0x70
    0x03C0,
    0x03B8,
    0x03C1,
    0x03C3,
    0x03C4,
    0x03C5,
    0x03D6,
    0x03C9,
    0x03BE,
    0x03C8,
    0x03B6,
    0,
    0,
    0,
    0x223C,
    0,
    // 0x80
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    // 0x90
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    // 0xA0
    0x20AC,
    0x03D2,
    0x2032,
    0x2264,
    0x2044,
    0x221E,
    0x0192,
    0x2663,
    0x2666,
    0x2665,
    0x2660,
    0x2194,
    0x2190,
    0x2191,
    0x2192,
    0x2193,
    // 0xB0
    0x00B0,
    0x00B1,
    0x2033,
    0x2265,
    0x00D7,
    0x221D,
    0x2202,
    0x2022,
    0x00F7,
    0x2260,
    0x2261,
    0x2248,
    0x2026,
    0x23D0,
    0x23AF,
    0x21B5,
    // 0xC0
    0x2135,
    0x2111,
    0x211C,
    0x2118,
    0x2297,
    0x2295,
    0x2205,
    0x2229,
    0x222A,
    0x2283,
    0x2287,
    0x2284,
    0x2282,
    0x2286,
    0x2208,
    0x2209,
    // 0xD0
    0x2220,
    0x2207,
    0x00AE,
    0x00A9,
    0x2122,
    0x220F,
    0x221A,
    0x22C5,
    0x00AC,
    0x2227,
    0x2228,
    0x21D4,
    0x21D0,
    0x21D1,
    0x21D2,
    0x21D3,
    // 0xE0
    0x25CA,
    0x27E8,
    0x00AE,
    0x00A9,
    0x2122,
    0x2211,
    0x239B,
    0x239C,
    0x239D,
    0x23A1,
    0x23A2,
    0x23A3,
    0x23A7,
    0x23A8,
    0x23A9,
    0x23AA,
    // 0xF0
    0x0020,
    0x27E9,
    0x222B,
    0x2320,
    0x23AE,
    0x2321,
    0x239E,
    0x239F,
    0x23A0,
    0x23A4,
    0x23A5,
    0x23A6,
    0x23AB,
    0x23AC,
    0x23AD,
    0x0020,
};

QString SymbolToUnicode(std::span<const std::uint8_t> bytes)
{
    QString s;
    s.reserve(qsizetype(bytes.size()));
    for (std::uint8_t b : bytes) {
        const char16_t u = b >= 0x20 ? kSymbolToUnicode[std::size_t(b - 0x20)] : 0;
        s.append(QChar(u ? u : char16_t(b)));
    }
    return s;
}

struct WPen {
    int style = 0; // PS_SOLID
    int width = 0;
    std::uint32_t color = 0;
};
struct WBrush {
    int style = 0; // BS_SOLID
    std::uint32_t color = 0xFFFFFF;
    int hatch = 0;
    QImage pattern;
};
struct WFont {
    int height = 0;
    int width = 0;
    int escapement = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charset = 0;
    int pitchAndFamily = 0;
    std::string face;
};
struct WPalette {
    std::vector<QRgb> colors;
};
struct WRegion {
    QRegion region; // logical units
};
using WObject = std::variant<std::monostate, WPen, WBrush, WFont, WPalette, WRegion>;

struct DcState {
    WPen pen { 0, 0, 0 };
    WBrush brush { 0, 0xFFFFFF, 0, {} };
    WFont font {};
    std::shared_ptr<const WPalette> palette;
    std::uint32_t textColor = 0;
    std::uint32_t bkColor = 0xFFFFFF;
    int bkMode = 2; // OPAQUE
    int textAlign = 0;
    int polyFillMode = 1; // ALTERNATE
    int rop2 = 13; // R2_COPYPEN
    int mapMode = 1; // MM_TEXT
    int charExtra = 0;
    QPointF winOrg, vpOrg;
    QSizeF winExt { 1, 1 }, vpExt { 1, 1 };
    QPointF pos; // current position, logical
    std::optional<QRegion> clip; // device units
};

class Player {
public:
    Player(const TMetafile& mf, QPainter& painter, const TRect& rect)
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

    void Play()
    {
        for (const auto& rec : mf_.Records()) {
            ByteReader r(mf_.Data().subspan(rec.offset, rec.size), "metafile record");
            try {
                Record(rec.function, r);
            } catch (const EInvalidGraphic&) {
                // A short or damaged record is skipped like an unknown one.
            }
        }
    }

private:
    const TMetafile& mf_;
    QPainter& p_;
    QRect target_;
    QTransform base_;
    DcState dc_;
    std::vector<DcState> saved_;
    std::vector<WObject> objects_;
    std::size_t unused_ = 0; // slots from here on were never filled
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> freed_;
    double sx_ = 1, sy_ = 1, tx_ = 0, ty_ = 0; // logical to device
    bool clipApplied_ = false;
    std::optional<QRegion> appliedClip_;

    // --- mapping -----------------------------------------------------------------------
    void UpdateTransform()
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
    static double Clamp(double v) { return std::clamp(v, -kCoordLimit, kCoordLimit); }
    QPointF Map(double x, double y) const { return { Clamp(x * sx_ + tx_), Clamp(y * sy_ + ty_) }; }
    QRectF MapRect(double l, double t, double r, double b) const
    {
        return QRectF(Map(l, t), Map(r, b)).normalized();
    }
    double MapLen(double v) const { return std::abs(v * (std::abs(sx_) + std::abs(sy_)) / 2); }

    // --- colours and tools -------------------------------------------------------------
    QColor Color(std::uint32_t ref) const
    {
        if ((ref >> 24) == 1) { // PALETTEINDEX
            const std::size_t i = ref & 0xFFFF;
            if (dc_.palette && i < dc_.palette->colors.size())
                return QColor(dc_.palette->colors[i]);
            return Qt::black;
        }
        return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
    }
    bool PenNull() const { return dc_.pen.style == 5; }
    bool BrushNull() const { return dc_.brush.style == 1; }
    double PenWidth() const { return std::max(1.0, std::round(MapLen(dc_.pen.width))); }

    QPen MakePen() const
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
    QBrush MakeBrush(const WBrush& b) const
    {
        switch (b.style) {
        case 1:
            return Qt::NoBrush;
        case 2: {
            static constexpr Qt::BrushStyle hatches[] = { Qt::HorPattern, Qt::VerPattern,
                Qt::BDiagPattern, Qt::FDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern };
            return QBrush(Color(b.color), hatches[std::clamp(b.hatch, 0, 5)]);
        }
        case 3:
        case 5:
            if (!b.pattern.isNull())
                return QBrush(b.pattern);
            return QBrush(Color(b.color));
        default:
            return QBrush(Color(b.color));
        }
    }

    void Prepare(bool fill, bool stroke)
    {
        p_.setWorldTransform(base_);
        p_.setRenderHint(QPainter::Antialiasing, false);
        p_.setPen(stroke ? MakePen() : QPen(Qt::NoPen));
        p_.setBrush(fill ? MakeBrush(dc_.brush) : QBrush(Qt::NoBrush));
        p_.setBackgroundMode(dc_.bkMode == 2 ? Qt::OpaqueMode : Qt::TransparentMode);
        p_.setBackground(Color(dc_.bkColor));
        ApplyRop2();
        ApplyClip();
    }
    void ApplyRop2()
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
    void SetComposition(QPainter::CompositionMode m)
    {
        // Raster operations exist only on raster devices.
        if (m >= QPainter::RasterOp_SourceOrDestination
            && !p_.paintEngine()->hasFeature(QPaintEngine::RasterOpModes))
            m = QPainter::CompositionMode_SourceOver;
        p_.setCompositionMode(m);
    }
    void ApplyClip()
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
    bool Nop() const { return dc_.rop2 == 11; }

    // Shapes: with a pen the outline lies inside the box, as GDI's exclusive edges want.
    QRectF ShapeBox(const QRectF& box) const
    {
        if (PenNull())
            return box;
        const double inset = (PenWidth() - 1) / 2;
        QRectF r = box.adjusted(inset, inset, -inset - 1, -inset - 1);
        if (r.width() < 0)
            r.setWidth(0);
        if (r.height() < 0)
            r.setHeight(0);
        return r;
    }

    // --- objects -----------------------------------------------------------------------
    // A new object takes the lowest free slot. Slots from `unused_` on were never filled;
    // freed ones below it wait in a heap, so a full table of 65535 slots under a stream of
    // creates costs a look-up each instead of a scan of the table.
    void AddObject(WObject obj)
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
    void DeleteObject(unsigned index)
    {
        if (index >= objects_.size() || std::holds_alternative<std::monostate>(objects_[index]))
            return;
        objects_[index] = std::monostate {};
        freed_.push(index);
    }
    void Select(unsigned index)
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
    QRegion MapRegion(const QRegion& logical) const
    {
        QRegion out;
        for (const QRect& r : logical)
            out += MapRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height())
                       .toAlignedRect();
        return out;
    }
    void SetClipFromRegion(const QRegion& logical) { dc_.clip = MapRegion(logical); }

    static QImage Pattern(const DecodedDib& dib) { return dib.image; }

    // --- records -----------------------------------------------------------------------
    static std::vector<QPointF> ReadPoints(ByteReader& r, std::size_t count)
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
    QPolygonF MapPoints(const std::vector<QPointF>& pts) const
    {
        QPolygonF poly;
        poly.reserve(qsizetype(pts.size()));
        for (const auto& pt : pts)
            poly << Map(pt.x(), pt.y());
        return poly;
    }

    void Record(std::uint16_t fn, ByteReader& r)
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
            ext = QSizeF(
                std::trunc(ext.width() * xNum / xDen), std::trunc(ext.height() * yNum / yDen));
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
                brush.pattern = DecodeDib(r.data.subspan(r.pos), "pattern brush", options).image;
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
            const WRegion* region
                = i < objects_.size() ? std::get_if<WRegion>(&objects_[i]) : nullptr;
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

        case META_MOVETO: {
            const double y = r.S16("MoveTo");
            dc_.pos = QPointF(r.S16("MoveTo"), y);
            break;
        }
        case META_LINETO: {
            const double y = r.S16("LineTo");
            const QPointF to(r.S16("LineTo"), y);
            if (!Nop() && !PenNull()) {
                Prepare(false, true);
                p_.drawLine(Map(dc_.pos.x(), dc_.pos.y()), Map(to.x(), to.y()));
            }
            dc_.pos = to;
            break;
        }
        case META_POLYLINE:
        case META_POLYGON: {
            const std::size_t n = r.U16("poly");
            const QPolygonF poly = MapPoints(ReadPoints(r, n));
            if (Nop() || poly.size() < 2)
                break;
            if (fn == META_POLYLINE) {
                Prepare(false, true);
                p_.drawPolyline(poly);
            } else {
                Prepare(true, true);
                p_.drawPolygon(poly, dc_.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
            }
            break;
        }
        case META_POLYPOLYGON: {
            const std::size_t count = r.U16("PolyPolygon");
            r.Need(count * 2, "PolyPolygon");
            std::vector<std::size_t> sizes;
            std::size_t total = 0;
            for (std::size_t i = 0; i < count; ++i) {
                sizes.push_back(r.U16("PolyPolygon"));
                total += sizes.back();
            }
            const auto pts = ReadPoints(r, total);
            QPainterPath path;
            path.setFillRule(dc_.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
            std::size_t at = 0;
            for (std::size_t n : sizes) {
                if (n > 0) {
                    QPolygonF poly;
                    for (std::size_t i = 0; i < n; ++i)
                        poly << Map(pts[at + i].x(), pts[at + i].y());
                    poly << poly.front();
                    path.addPolygon(poly);
                }
                at += n;
            }
            if (!Nop()) {
                Prepare(true, true);
                p_.drawPath(path);
            }
            break;
        }
        case META_RECTANGLE:
        case META_ELLIPSE: {
            const double b = r.S16("shape"), rt = r.S16("shape"), t = r.S16("shape"),
                         l = r.S16("shape");
            if (Nop())
                break;
            Prepare(true, true);
            const QRectF box = ShapeBox(MapRect(l, t, rt, b));
            if (fn == META_RECTANGLE)
                p_.drawRect(box);
            else
                p_.drawEllipse(box);
            break;
        }
        case META_ROUNDRECT: {
            const double h = r.S16("RoundRect"), w = r.S16("RoundRect");
            const double b = r.S16("RoundRect"), rt = r.S16("RoundRect"), t = r.S16("RoundRect"),
                         l = r.S16("RoundRect");
            if (Nop())
                break;
            Prepare(true, true);
            p_.drawRoundedRect(
                ShapeBox(MapRect(l, t, rt, b)), std::abs(w * sx_) / 2, std::abs(h * sy_) / 2);
            break;
        }
        case META_ARC:
        case META_PIE:
        case META_CHORD: {
            const double ye = r.S16("arc"), xe = r.S16("arc"), ys = r.S16("arc"), xs = r.S16("arc");
            const double b = r.S16("arc"), rt = r.S16("arc"), t = r.S16("arc"), l = r.S16("arc");
            if (Nop())
                break;
            const QRectF box = ShapeBox(MapRect(l, t, rt, b));
            if (box.width() <= 0 || box.height() <= 0)
                break;
            const QPointF c = box.center();
            auto angle = [&](double x, double y) {
                const QPointF d = Map(x, y) - c;
                // Angle on the ellipse, in degrees counter-clockwise on screen.
                return std::atan2(-d.y() / box.height(), d.x() / box.width()) * 180.0 / M_PI;
            };
            const double a0 = angle(xs, ys);
            double sweep = angle(xe, ye) - a0;
            if (sweep <= 0)
                sweep += 360;
            QPainterPath path;
            if (fn == META_PIE) {
                path.moveTo(c);
                path.arcTo(box, a0, sweep);
                path.closeSubpath();
            } else {
                path.arcMoveTo(box, a0);
                path.arcTo(box, a0, sweep);
                if (fn == META_CHORD)
                    path.closeSubpath();
            }
            Prepare(fn != META_ARC, true);
            p_.drawPath(path);
            break;
        }
        case META_SETPIXEL: {
            const std::uint32_t color = r.U32("SetPixel");
            const double y = r.S16("SetPixel"), x = r.S16("SetPixel");
            Prepare(false, false);
            const QPointF d = Map(x, y);
            p_.fillRect(QRectF(std::floor(d.x()), std::floor(d.y()), 1, 1), Color(color));
            break;
        }
        case META_FILLREGION:
        case META_FRAMEREGION:
        case META_PAINTREGION:
        case META_INVERTREGION: {
            const unsigned ri = r.U16("region");
            const WRegion* region
                = ri < objects_.size() ? std::get_if<WRegion>(&objects_[ri]) : nullptr;
            const WBrush* brush = &dc_.brush;
            if (fn == META_FILLREGION || fn == META_FRAMEREGION) {
                const unsigned bi = r.U16("region");
                brush = bi < objects_.size() ? std::get_if<WBrush>(&objects_[bi]) : nullptr;
            }
            if (!region || !brush)
                break;
            const QRegion dev = MapRegion(region->region);
            Prepare(false, false);
            if (fn == META_INVERTREGION) {
                SetComposition(QPainter::RasterOp_NotDestination);
                for (const QRect& rr : dev)
                    p_.fillRect(rr, Qt::white);
            } else if (fn == META_FRAMEREGION) {
                QPainterPath path;
                path.addRegion(dev);
                p_.strokePath(path, QPen(MakeBrush(*brush), 1));
            } else {
                for (const QRect& rr : dev)
                    p_.fillRect(rr, MakeBrush(*brush));
            }
            break;
        }

        case META_TEXTOUT: {
            const std::size_t n = r.U16("TextOut");
            const auto bytes = r.Bytes(n, "TextOut");
            r.Skip(n & 1, "TextOut");
            const double y = r.S16("TextOut"), x = r.S16("TextOut");
            Text(x, y, bytes, {}, 0, QRectF());
            break;
        }
        case META_EXTTEXTOUT: {
            const double y = r.S16("ExtTextOut"), x = r.S16("ExtTextOut");
            const std::size_t n = r.U16("ExtTextOut");
            const std::uint16_t options = r.U16("ExtTextOut");
            QRectF box;
            if (options & 0x0006) { // ETO_OPAQUE | ETO_CLIPPED
                const double l = r.S16("ExtTextOut"), t = r.S16("ExtTextOut");
                const double rt = r.S16("ExtTextOut"), b = r.S16("ExtTextOut");
                box = MapRect(l, t, rt, b);
            }
            const auto bytes = r.Bytes(n, "ExtTextOut");
            r.pos += std::min<std::size_t>(n & 1, r.Remaining());
            std::vector<double> dx;
            if (r.Remaining() >= n * 2)
                for (std::size_t i = 0; i < n; ++i)
                    dx.push_back(r.S16("ExtTextOut"));
            Text(x, y, bytes, dx, options, box);
            break;
        }

        case META_PATBLT: {
            const std::uint32_t rop = r.U32("PatBlt");
            const double h = r.S16("PatBlt"), w = r.S16("PatBlt"), y = r.S16("PatBlt"),
                         x = r.S16("PatBlt");
            PatternBlit(MapRect(x, y, x + w, y + h), rop);
            break;
        }
        case META_STRETCHDIB: {
            const std::uint32_t rop = r.U32("StretchDIB");
            const std::uint16_t usage = r.U16("StretchDIB");
            const double sh = r.S16("StretchDIB"), sw = r.S16("StretchDIB"),
                         sy = r.S16("StretchDIB"), sx = r.S16("StretchDIB");
            const double dh = r.S16("StretchDIB"), dw = r.S16("StretchDIB"),
                         dy = r.S16("StretchDIB"), dx = r.S16("StretchDIB");
            Blit(r, usage, true, sx, sy, sw, sh, dx, dy, dw, dh, rop);
            break;
        }
        case META_SETDIBTODEV: {
            const std::uint16_t usage = r.U16("SetDIBitsToDevice");
            r.U16("SetDIBitsToDevice");
            r.U16("SetDIBitsToDevice");
            const double sy = r.S16("SetDIBitsToDevice"), sx = r.S16("SetDIBitsToDevice");
            const double h = r.S16("SetDIBitsToDevice"), w = r.S16("SetDIBitsToDevice");
            const double dy = r.S16("SetDIBitsToDevice"), dx = r.S16("SetDIBitsToDevice");
            Blit(r, usage, true, sx, sy, w, h, dx, dy, w, h, 0x00CC0020);
            break;
        }
        case META_DIBSTRETCHBLT:
        case META_STRETCHBLT: {
            const bool noSource = r.Size() == std::size_t((fn >> 8) + 3 - 3) * 2;
            const std::uint32_t rop = r.U32("StretchBlt");
            const double sh = r.S16("StretchBlt"), sw = r.S16("StretchBlt"),
                         sy = r.S16("StretchBlt"), sx = r.S16("StretchBlt");
            if (noSource)
                r.U16("StretchBlt");
            const double dh = r.S16("StretchBlt"), dw = r.S16("StretchBlt"),
                         dy = r.S16("StretchBlt"), dx = r.S16("StretchBlt");
            if (noSource)
                PatternBlit(MapRect(dx, dy, dx + dw, dy + dh), rop);
            else if (fn == META_DIBSTRETCHBLT)
                Blit(r, 0, false, sx, sy, sw, sh, dx, dy, dw, dh, rop);
            else
                BlitImage(ReadBitmap16(r, false), sx, sy, sw, sh, dx, dy, dw, dh, rop);
            break;
        }
        case META_DIBBITBLT:
        case META_BITBLT: {
            const bool noSource = r.Size() == std::size_t((fn >> 8) + 3 - 3) * 2;
            const std::uint32_t rop = r.U32("BitBlt");
            const double sy = r.S16("BitBlt"), sx = r.S16("BitBlt");
            if (noSource)
                r.U16("BitBlt");
            const double h = r.S16("BitBlt"), w = r.S16("BitBlt"), dy = r.S16("BitBlt"),
                         dx = r.S16("BitBlt");
            if (noSource)
                PatternBlit(MapRect(dx, dy, dx + w, dy + h), rop);
            else if (fn == META_DIBBITBLT)
                Blit(r, 0, false, sx, sy, w, h, dx, dy, w, h, rop);
            else
                BlitImage(ReadBitmap16(r, false), sx, sy, w, h, dx, dy, w, h, rop);
            break;
        }
        default:
            break; // records without a drawing meaning here, and unknown ones
        }
    }

    QRegion ReadRegion(ByteReader& r)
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

    // The old device-dependent bitmap: monochrome or 24-bit rows, padded to words.
    QImage ReadBitmap16(ByteReader& r, bool patternBrush)
    {
        r.S16("bitmap");
        const int w = r.S16("bitmap"), h = r.S16("bitmap");
        const int widthBytes = r.S16("bitmap");
        r.U8("bitmap");
        const int bits = r.U8("bitmap");
        if (patternBrush)
            r.Skip(4 + 18, "bitmap");
        if (w <= 0 || h <= 0 || widthBytes <= 0 || (bits != 1 && bits != 24))
            r.Fail("unsupported bitmap");
        CheckPictureSize(w, h, "metafile bitmap");
        if (std::int64_t(widthBytes) * 8 < std::int64_t(w) * bits)
            r.Fail("bitmap row width is too small");
        const auto data = r.Bytes(std::size_t(widthBytes) * std::size_t(h), "bitmap");
        QImage img(w, h, QImage::Format_RGB32);
        const QRgb fg = Color(dc_.textColor).rgb(), bg = Color(dc_.bkColor).rgb();
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* s = data.data() + std::size_t(widthBytes) * std::size_t(y);
            QRgb* d = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < w; ++x) {
                if (bits == 1)
                    d[x] = ((s[x >> 3] >> (7 - (x & 7))) & 1) ? bg : fg;
                else
                    d[x] = qRgb(s[x * 3 + 2], s[x * 3 + 1], s[x * 3]);
            }
        }
        return img;
    }

    QPainter::CompositionMode BlitMode(std::uint32_t rop, bool& skip) const
    {
        skip = false;
        switch (rop) {
        case 0x008800C6:
            return QPainter::RasterOp_SourceAndDestination; // SRCAND
        case 0x00EE0086:
            return QPainter::RasterOp_SourceOrDestination; // SRCPAINT
        case 0x00660046:
            return QPainter::RasterOp_SourceXorDestination; // SRCINVERT
        case 0x00440328:
            return QPainter::RasterOp_SourceAndNotDestination; // SRCERASE
        case 0x00330008:
            return QPainter::RasterOp_NotSource; // NOTSRCCOPY
        case 0x001100A6:
            return QPainter::RasterOp_NotSourceAndNotDestination; // NOTSRCERASE
        case 0x00BB0226:
            return QPainter::RasterOp_NotSourceOrDestination; // MERGEPAINT
        case 0x00AA0029:
            skip = true;
            return QPainter::CompositionMode_SourceOver; // destination
        default:
            return QPainter::CompositionMode_Source; // SRCCOPY and the rest
        }
    }

    void PatternBlit(const QRectF& box, std::uint32_t rop)
    {
        Prepare(false, false);
        QBrush brush = MakeBrush(dc_.brush);
        switch (rop) {
        case 0x00000042:
            brush = Qt::black;
            break; // BLACKNESS
        case 0x00FF0062:
            brush = Qt::white;
            break; // WHITENESS
        case 0x00550009: // DSTINVERT
            SetComposition(QPainter::RasterOp_NotDestination);
            brush = Qt::white;
            break;
        case 0x005A0049:
            SetComposition(QPainter::RasterOp_SourceXorDestination);
            break; // PATINVERT
        case 0x00AA0029:
            return;
        default:
            break; // PATCOPY
        }
        if (brush.style() == Qt::NoBrush)
            return;
        p_.fillRect(box, brush);
    }

    void Blit(ByteReader& r, std::uint16_t usage, bool bottomUpSource, double sx, double sy,
        double sw, double sh, double dx, double dy, double dw, double dh, std::uint32_t rop)
    {
        DibOptions options;
        std::vector<QRgb> none;
        if (usage == 1)
            options.paletteIndices = dc_.palette ? &dc_.palette->colors : &none;
        const QImage img = DecodeDib(r.data.subspan(r.pos), "metafile bitmap", options).image;
        // StretchDIBits counts source rows from the bottom of the picture.
        if (bottomUpSource)
            sy = img.height() - sy - sh;
        BlitImage(img, sx, sy, sw, sh, dx, dy, dw, dh, rop);
    }

    void BlitImage(const QImage& img, double sx, double sy, double sw, double sh, double dx,
        double dy, double dw, double dh, std::uint32_t rop)
    {
        if (img.isNull())
            return;
        bool skip = false;
        const QPainter::CompositionMode mode = BlitMode(rop, skip);
        if (skip)
            return;
        const QPointF a = Map(dx, dy), b = Map(dx + dw, dy + dh);
        QImage source = img;
        const bool flipX = (b.x() < a.x()) != (sw < 0);
        const bool flipY = (b.y() < a.y()) != (sh < 0);
        QRectF src = QRectF(sx, sy, sw, sh).normalized();
        if (src.isEmpty())
            return;
        if (flipX || flipY) {
            source = img.copy(src.toAlignedRect()).mirrored(flipX, flipY);
            src = QRectF(0, 0, source.width(), source.height());
        }
        Prepare(false, false);
        SetComposition(mode);
        p_.drawImage(QRectF(a, b).normalized(), source, src);
    }

    void Text(double x, double y, std::span<const std::uint8_t> bytes,
        const std::vector<double>& dx, std::uint16_t options, const QRectF& box)
    {
        const WFont& f = dc_.font;
        const bool symbol = f.charset == 2;
        const QString text = symbol
            ? SymbolToUnicode(bytes)
            : QString::fromStdString(Windows1252ToUtf8(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
        QFont font;
        if (symbol)
            font.setFamily("DejaVu Sans");
        else if (!f.face.empty())
            font.setFamily(QString::fromStdString(Windows1252ToUtf8(f.face)));
        switch (f.pitchAndFamily & 0xF0) {
        case 0x10:
            font.setStyleHint(QFont::Serif);
            break;
        case 0x20:
            font.setStyleHint(QFont::SansSerif);
            break;
        case 0x30:
            font.setStyleHint(QFont::Monospace);
            break;
        case 0x40:
            font.setStyleHint(QFont::Cursive);
            break;
        case 0x50:
            font.setStyleHint(QFont::Decorative);
            break;
        default:
            break;
        }
        double pixels = f.height == 0 ? 16 : std::abs(f.height * sy_);
        pixels = std::clamp(pixels, 1.0, kMaxFontPixels);
        font.setPixelSize(std::max(1, int(std::lround(pixels))));
        if (f.height > 0) {
            // A positive height is the cell height: shrink to the character height.
            const double cell = QFontMetricsF(font).height();
            if (cell > 0)
                font.setPixelSize(std::max(1, int(std::lround(pixels * pixels / cell))));
        }
        font.setWeight(QFont::Weight(std::clamp(f.weight == 0 ? 400 : f.weight, 1, 1000)));
        font.setItalic(f.italic);
        font.setUnderline(f.underline);
        font.setStrikeOut(f.strikeOut);
        font.setStyleStrategy(QFont::NoAntialias);
        const QFontMetricsF fm(font);

        const bool updateCp = dc_.textAlign & 1;
        const QPointF ref = updateCp ? Map(dc_.pos.x(), dc_.pos.y()) : Map(x, y);
        std::vector<double> advances;
        double width = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const double a = i < qsizetype(dx.size())
                ? std::abs(dx[std::size_t(i)] * sx_)
                : fm.horizontalAdvance(text[i]) + MapLen(dc_.charExtra);
            advances.push_back(a);
            width += a;
        }
        double left = 0;
        switch (dc_.textAlign & 6) {
        case 2:
            left = -width;
            break; // TA_RIGHT
        case 6:
            left = -width / 2;
            break; // TA_CENTER
        default:
            break;
        }
        double baseline = fm.ascent(); // TA_TOP
        switch (dc_.textAlign & 24) {
        case 8:
            baseline = -fm.descent();
            break; // TA_BOTTOM
        case 24:
            baseline = 0;
            break; // TA_BASELINE
        default:
            break;
        }

        Prepare(false, false);
        if (options & 2) // ETO_OPAQUE
            p_.fillRect(box, Color(dc_.bkColor));
        if (options & 4) { // ETO_CLIPPED
            p_.setClipRect(box, Qt::IntersectClip);
            clipApplied_ = false;
        }
        p_.translate(ref);
        if (f.escapement != 0)
            p_.rotate(-f.escapement / 10.0);
        if (dc_.bkMode == 2 && !(options & 2))
            p_.fillRect(
                QRectF(left, baseline - fm.ascent(), width, fm.height()), Color(dc_.bkColor));
        p_.setFont(font);
        p_.setPen(Color(dc_.textColor));
        if (dx.empty() && dc_.charExtra == 0) {
            p_.drawText(QPointF(left, baseline), text);
        } else {
            double at = left;
            for (qsizetype i = 0; i < text.size(); ++i) {
                p_.drawText(QPointF(at, baseline), QString(text[i]));
                at += advances[std::size_t(i)];
            }
        }
        if (updateCp && sx_ != 0) {
            const double sign = sx_ < 0 ? -1 : 1;
            dc_.pos.rx() += sign * width / std::abs(sx_);
        }
    }
};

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
    Player(*this, p, rect).Play();
    p.restore();
}
