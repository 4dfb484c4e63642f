#pragma once
// A GDI-style canvas over a QPainter: pen, brush and font objects, edges exclusive on the
// right and bottom, Pie and Arc with radial end points running counter-clockwise, no
// antialiasing.

#include "platform/graphics/color.h"
#include "platform/graphics/types.h"

#include <QFontMetrics>
#include <QPainter>
#include <memory>
#include <span>
#include <string>

class TGraphic;

enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum class TPenMode { pmCopy, pmNot, pmXor, pmMask, pmMerge, pmNotCopy, pmBlack, pmWhite, pmNop };
enum class TBrushStyle {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};
enum class TCopyMode {
    cmSrcCopy,
    cmSrcAnd,
    cmSrcInvert,
    cmSrcPaint,
    cmNotSrcCopy,
    cmBlackness,
    cmWhiteness
};

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = TPenStyle::psSolid;
    TPenMode Mode = TPenMode::pmCopy;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
};

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TFont {
    std::string Name = "System";
    int Height = -13; // negative: character height in pixels; positive: cell height
    unsigned Style = 0; // TFontStyle bits
    TColor Color = clBlack;
    // Point size at 96 pixels per inch, as the old Size property.
    int Size() const;
    void SetSize(int points);
    QFont ToQFont() const;
};

// DrawText flags of the old API.
inline constexpr unsigned DT_LEFT = 0x0000;
inline constexpr unsigned DT_CENTER = 0x0001;
inline constexpr unsigned DT_RIGHT = 0x0002;
inline constexpr unsigned DT_VCENTER = 0x0004;
inline constexpr unsigned DT_BOTTOM = 0x0008;
inline constexpr unsigned DT_WORDBREAK = 0x0010;
inline constexpr unsigned DT_SINGLELINE = 0x0020;
inline constexpr unsigned DT_EXPANDTABS = 0x0040;
inline constexpr unsigned DT_NOCLIP = 0x0100;
inline constexpr unsigned DT_CALCRECT = 0x0400;
inline constexpr unsigned DT_NOPREFIX = 0x0800;

class TCanvas {
public:
    // Paints on `device` (a QImage or a widget) for as long as the canvas lives.
    explicit TCanvas(QPaintDevice* device);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TPen Pen;
    TBrush Brush;
    TFont Font;
    TCopyMode CopyMode = TCopyMode::cmSrcCopy;

    QPainter& Painter(); // with the current pen, brush and font applied
    QPaintDevice* Device() const { return device_; }

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    TPoint PenPos() const { return penPos_; }
    void FillRect(const TRect& r); // brush only, no outline
    void Rectangle(const TRect& r); // pen outline, brush inside
    void FrameRect(const TRect& r); // one-pixel frame in the brush colour
    void Polygon(std::span<const TPoint> points);
    void Polyline(std::span<const TPoint> points);
    void Ellipse(const TRect& r);
    void Arc(const TRect& r, TPoint start, TPoint end);
    void Pie(const TRect& r, TPoint start, TPoint end);
    void Chord(const TRect& r, TPoint start, TPoint end);
    TColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor color);

    // Copies `source` of `from` into `dest` in CopyMode (scaling when the sizes differ).
    void CopyRect(const TRect& dest, TCanvas& from, const TRect& source);
    void CopyImage(const TRect& dest, const QImage& from, const TRect& source);
    void Draw(int x, int y, const TGraphic& graphic);
    void StretchDraw(const TRect& r, const TGraphic& graphic);

    void TextOut(int x, int y, const std::string& text); // brush as background unless bsClear
    int TextWidth(const std::string& text);
    int TextHeight(const std::string& text);
    // Returns the text height; with DT_CALCRECT only measures and sets r's right and bottom.
    int DrawText(const std::string& text, TRect& r, unsigned flags);
    void DrawFocusRect(const TRect& r);

    // Whether anything was drawn since the canvas was made.
    bool Drawn() const { return drawn_; }

private:
    bool Apply(); // false when nothing can be painted (no device, empty image)
    void SetComposition(QPainter::CompositionMode mode);
    void LineSegment(TPoint a, TPoint b);
    enum { kArc, kPie, kChord, kWholeEllipse };
    void ArcShape(const TRect& r, TPoint start, TPoint end, int kind);
    // Whether the painter maps whole pixels to whole pixels, so shapes can be drawn as runs.
    bool PixelExact() const;

    QRectF OutlineRect(const TRect& r) const; // the path rectangle for the current pen
    const QImage* DeviceImage() const;
    QFontMetrics Metrics() const;

    QPaintDevice* device_;
    std::unique_ptr<QPainter> painter_;
    TPoint penPos_;
    bool drawn_ = false;
    // The last font handed to the painter, to skip rebuilding it for every shape.
    TFont appliedFont_;
    bool fontApplied_ = false;
    // The Qt pen and brush last made, with what they were made from: controls draw many
    // shapes with one pen and brush, and making a QPen or QBrush allocates.
    TPen madePenFrom_;
    TBrush madeBrushFrom_;
    bool toolsMade_ = false;
    QPen madePen_;
    QBrush madeBrush_;
};
