#pragma once
// Plays an enhanced metafile's records onto a painter with GDI's meanings: the device
// context's state, the object table, world and page transforms, paths, clipping, shapes,
// bitmaps and text.

#include "platform/graphics/types.h"
#include "platform/pictures/emf_metafile.h"
#include "platform/pictures/emf_records.h"
#include "platform/pictures/metafile_text.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTransform>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace emf {

// Draws the records scaled into rect; damaged records are skipped, nothing throws. Returns
// whether any record drew.
bool PlayEnhMetafile(const TEnhMetafile& mf, QPainter& painter, const TRect& rect);

struct Pen {
    std::uint32_t style = 0; // PS_ style, end cap, join and type bits
    double width = 0; // logical
    std::uint32_t color = 0;
};
struct Brush {
    std::uint32_t style = 0; // BS_SOLID
    std::uint32_t color = 0xFFFFFF;
    std::uint32_t hatch = 0;
    QImage pattern;
};
struct Palette {
    std::vector<QRgb> colors;
};
using Object = std::variant<std::monostate, Pen, Brush, wmf::TextFont, Palette>;

struct DcState {
    Pen pen;
    Brush brush;
    wmf::TextFont font;
    std::shared_ptr<const Palette> palette;
    std::uint32_t textColor = 0;
    std::uint32_t bkColor = 0xFFFFFF;
    int bkMode = 2; // OPAQUE
    int textAlign = 0;
    int polyFillMode = 1; // ALTERNATE
    int rop2 = 13; // R2_COPYPEN
    int mapMode = 1; // MM_TEXT
    bool clockwise = false; // arc direction
    QPointF winOrg, vpOrg;
    QSizeF winExt { 1, 1 }, vpExt { 1, 1 };
    QTransform world;
    QPointF pos; // current position, logical
    std::optional<QRegion> clip; // target pixels
};

class EnhMetafilePlayer {
public:
    EnhMetafilePlayer(const TEnhMetafile& mf, QPainter& painter, const TRect& rect);
    void Play();
    bool Drew() const { return drew_; }

private:
    const TEnhMetafile& mf_;
    QPainter& p_;
    QRect target_;
    QTransform base_; // the painter's own transform
    QTransform fit_; // reference device pixels to the target
    QTransform xf_; // logical to the target
    DcState dc_;
    std::vector<DcState> saved_;
    std::vector<Object> objects_;
    bool inPath_ = false;
    bool drew_ = false; // a record reached the painter
    QPainterPath path_; // target pixels
    wmf::TextFaces faces_;

    // --- mapping, colours and tools (emf_player.cpp) --------------------------------------
    void UpdateTransform();
    QPointF Map(QPointF logical) const;
    QColor Color(std::uint32_t ref) const;
    bool PenNull() const { return (dc_.pen.style & 0xF) == 5; }
    double PenWidth() const;
    QPen MakePen() const;
    QBrush MakeBrush(const Brush& b) const;
    void Prepare(bool fill, bool stroke);
    void SetComposition(QPainter::CompositionMode m);
    void ApplyClip();
    void SetClip(const QRegion& region, int mode);
    void Record(std::uint32_t type, Reader& r);
    void Select(std::uint32_t index);
    void AddObject(std::uint32_t index, Object obj);
    QRegion ReadRegion(Reader& r, std::uint32_t bytes) const;

    // --- drawing records (emf_player_draw.cpp) ------------------------------------------
    void Draw(std::uint32_t type, Reader& r);
    // Strokes and fills a shape given in target pixels, or adds it to the open path.
    void Shape(const QPainterPath& device, bool fill, bool stroke);
    QPainterPath BoxPath(QRectF logical) const; // the device box of a boxed shape
    void ArcShape(std::uint32_t type, Reader& r);
    void Poly(std::uint32_t type, Reader& r, bool small);
    void PolyPoly(std::uint32_t type, Reader& r, bool small);
    void PolyDraw(Reader& r, bool small);
    void EndPathRecord(std::uint32_t type, Reader& r);
    QRegion PathRegion(const QPainterPath& device) const;
    void TextRecord(std::uint32_t type, Reader& r);
    void SmallText(Reader& r);
    void DrawRun(wmf::TextRun run);
    void Regions(std::uint32_t type, Reader& r);
    void Gradient(Reader& r);

    // --- bitmaps (emf_player_bitmaps.cpp) ----------------------------------------------
    QImage ReadDib(Reader& r, std::uint32_t usage, std::uint32_t offBmi, std::uint32_t cbBmi,
        std::uint32_t offBits, std::uint32_t cbBits, bool alpha) const;
    void Blit(std::uint32_t type, Reader& r);
    void PatternBlit(const QRectF& logical, std::uint32_t rop);
    void DrawImage(const QImage& img, QRectF src, const QRectF& logicalDest, std::uint32_t rop,
        double opacity);
    Brush PatternBrush(std::uint32_t type, Reader& r) const;
};

} // namespace emf
