#pragma once
// Plays a metafile's records onto a painter with GDI's meanings: the device context's state,
// the object table, mapping modes, clipping, shapes, bitmaps and text.

#include "platform/graphics/types.h"
#include "platform/pictures/metafile.h"
#include "platform/pictures/wmf_records.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <queue>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace wmf {

// Draws the records scaled into rect; damaged records are skipped, nothing throws.
// Returns whether any record drew.
bool PlayMetafile(const TMetafile& mf, QPainter& painter, const TRect& rect);

// Far outside any target; keeps Qt's rasteriser away from absurd coordinates.
inline constexpr double kCoordLimit = 1.0e6;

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

class MetafilePlayer {
public:
    MetafilePlayer(const TMetafile& mf, QPainter& painter, const TRect& rect);
    void Play();
    bool Drew() const { return drew_; }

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
    bool drew_ = false; // a record reached the painter
    std::optional<QRegion> appliedClip_;
    // The tools the last records drew with, kept with what they were made from: most records
    // draw with the pen and brush of the one before, and making a QPen or QBrush allocates.
    struct MadePen {
        bool valid = false;
        int style = 0;
        double width = 0;
        QRgb rgb = 0;
        QPen pen;
    } madePen_;
    struct MadeBrush {
        bool valid = false;
        int style = 0;
        int hatch = 0;
        QRgb rgb = 0;
        qint64 pattern = 0; // cacheKey of the pattern image
        QBrush brush;
    } madeBrush_, madeBackground_;
    std::optional<bool> symbolFace_; // whether a Symbol-encoded face is installed

    // --- mapping -----------------------------------------------------------------------
    void UpdateTransform();
    static double Clamp(double v) { return std::clamp(v, -kCoordLimit, kCoordLimit); }
    QPointF Map(double x, double y) const { return { Clamp(x * sx_ + tx_), Clamp(y * sy_ + ty_) }; }
    QRectF MapRect(double l, double t, double r, double b) const;
    double MapLen(double v) const { return std::abs(v * (std::abs(sx_) + std::abs(sy_)) / 2); }

    // --- colours and tools -------------------------------------------------------------
    QColor Color(std::uint32_t ref) const { return QColor(Rgb(ref)); }
    QRgb Rgb(std::uint32_t ref) const;
    bool PenNull() const { return dc_.pen.style == 5; }
    double PenWidth() const { return std::max(1.0, std::round(MapLen(dc_.pen.width))); }
    QPen MakePen() const;
    QBrush MakeBrush(const WBrush& b) const;
    // MakePen and MakeBrush of the current state, made again only when it has changed.
    const QPen& CurrentPen();
    const QBrush& CurrentBrush();
    const QBrush& Background();
    void Prepare(bool fill, bool stroke);
    void ApplyRop2();
    void SetComposition(QPainter::CompositionMode m);
    void ApplyClip();
    bool Nop() const { return dc_.rop2 == 11; }
    // The path rectangle of a boxed shape under the current pen, by GDI's rules.
    QRectF ShapeBox(const QRectF& box) const;

    // --- objects -----------------------------------------------------------------------
    // A new object takes the lowest free slot. Slots from `unused_` on were never filled;
    // freed ones below it wait in a heap, so a full table of 65535 slots under a stream of
    // creates costs a look-up each instead of a scan of the table.
    void AddObject(WObject obj);
    void DeleteObject(unsigned index);
    void Select(unsigned index);
    QRegion MapRegion(const QRegion& logical) const;
    void SetClipFromRegion(const QRegion& logical) { dc_.clip = MapRegion(logical); }

    // --- records -----------------------------------------------------------------------
    static std::vector<QPointF> ReadPoints(Reader& r, std::size_t count);
    QPolygonF MapPoints(const std::vector<QPointF>& pts) const;
    void Record(std::uint16_t fn, Reader& r);
    // Records that draw; the rest change the state.
    void Draw(std::uint16_t fn, Reader& r);
    QRegion ReadRegion(Reader& r);
    // The old device-dependent bitmap: monochrome or 24-bit rows, padded to words.
    QImage ReadBitmap16(Reader& r, bool patternBrush);
    void PatternBlit(const QRectF& box, std::uint32_t rop);
    void Blit(Reader& r, std::uint16_t usage, bool bottomUpSource, double sx, double sy, double sw,
        double sh, double dx, double dy, double dw, double dh, std::uint32_t rop);
    void BlitImage(const QImage& img, double sx, double sy, double sw, double sh, double dx,
        double dy, double dw, double dh, std::uint32_t rop);
    void Text(double x, double y, std::span<const std::uint8_t> bytes,
        const std::vector<double>& dx, std::uint16_t options, const QRectF& box);
};

} // namespace wmf
