#pragma once
// LED segment display (old unit Ledgadgt): the caption shown as a grid of sixteen-segment
// starburst cells with a decimal point, a comma and two colon dots.

#include "platform/graphics/canvas.h"
#include "platform/graphics/color.h"
#include "platform/graphics/types.h"

#include <QWidget>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum class TLEDDrawMode : std::uint8_t { dmPolygon, dmLine };
using TSegmentSize = std::uint8_t; // 1..16

inline constexpr int kLedSegments = 18;
inline constexpr std::uint16_t kColonPattern = 0xFFFF;
inline constexpr std::uint16_t kPointPattern = 0x0002;
inline constexpr std::uint16_t kCommaPattern = 0x0001;

// One entry per displayable character: * + , - . / 0-9 : < > A-Z and the backslash.
extern const std::array<std::uint16_t, 46> CharPatterns;
// The entry of `ch` in CharPatterns (a-z as their capitals), or -1: a blank cell.
int CharIndex(char32_t ch);
// The pattern word of `ch`; 0 for a character without an entry.
std::uint16_t CharPattern(char32_t ch);

// Lines when asked for, and also at segment size 1, where polygons would have no area.
bool LedLineDrawing(TLEDDrawMode mode, int segmentSize);

struct TLedCellSize {
    int w = 0;
    int h = 0;
};
TLedCellSize LedCellSize(TLEDDrawMode mode, int segmentSize);

// The control's size for a grid, in the old 16-bit products. In line drawing above size 1
// the width is S x (8 x columns + 1): the last cell's strokes, with the round half-pen past
// their end points, reach S x 8 x columns + S.
QSize LedDisplaySize(int rows, int columns, int segmentSize, TLEDDrawMode mode);

// The segment table scaled for one paint: polygon points by (S - 1), line end points by S.
struct TScaledSegments {
    bool lines = false;
    bool lineFallback = false; // lines only because S is 1 in polygon mode
    int penWidth = 1;
    std::array<std::array<TPoint, 6>, kLedSegments> polygons {};
    std::array<int, kLedSegments> pointCounts {};
    std::array<std::array<TPoint, 2>, kLedSegments> ends {};
};
TScaledSegments ScaleSegments(TLEDDrawMode mode, int segmentSize);

// One DrawCell call of the caption layout, in drawing order. A cell that takes a following
// point or comma is drawn a second time at the same place.
struct TLedCell {
    int X = 0;
    int Y = 0;
    std::uint16_t Pattern = 0;
    friend bool operator==(const TLedCell&, const TLedCell&) = default;
};
std::vector<TLedCell> LayoutCaption(
    const std::string& caption, int columns, int rows, int segmentSize, TLEDDrawMode mode);

class TLEDGadget : public QWidget {
    Q_OBJECT
    // The caption as text, so a range control linked to the display can write its value.
    Q_PROPERTY(QString text READ Text WRITE SetText NOTIFY textChanged)

public:
    explicit TLEDGadget(QWidget* owner = nullptr);

    TColor GetBackColor() const { return BackColor; }
    void SetBackColor(TColor value);
    TLEDDrawMode GetDrawMode() const { return DrawMode; }
    void SetDrawMode(TLEDDrawMode value);
    bool GetDrawOnScreen() const { return DrawOnScreen; }
    void SetDrawOnScreen(bool value);
    TColor GetUnlitColor() const { return UnlitColor; }
    void SetUnlitColor(TColor value);
    TColor GetLitColor() const { return LitColor; }
    void SetLitColor(TColor value);
    TSegmentSize GetSegmentSize() const { return SegmentSize; }
    void SetSegmentSize(TSegmentSize value);

    // Stores the grid and the scale, resizes the control to it and repaints.
    void UpdateDisplaySize(int rows, int columns, TSegmentSize segmentSize);
    // Draws the whole display on `canvas`.
    void PaintDisplay(TCanvas& canvas);
    void DrawCell(std::uint16_t pattern, TCanvas& canvas, int X, int Y);
    void DrawSegment(int segment, TColor color, TCanvas& canvas, int X, int Y);
    bool UsedLineFallback() const { return LineFallback; }

    QSize sizeHint() const override { return size(); }

signals:
    void textChanged(const QString& text);

protected:
    const std::string& GetCaption() const { return caption_; }
    void SetCaption(const std::string& value);
    std::int16_t GetColumns() const { return Columns; }
    void SetColumns(std::int16_t value);
    std::int16_t GetRows() const { return Rows; }
    void SetRows(std::int16_t value);

    void paintEvent(QPaintEvent* event) override;

private:
    QString Text() const { return QString::fromStdString(caption_); }
    void SetText(const QString& value) { SetCaption(value.toStdString()); }

    bool LineFallback = false;
    TColor BackColor = clBlack;
    std::int16_t Columns = 4;
    TLEDDrawMode DrawMode = TLEDDrawMode::dmPolygon;
    TColor UnlitColor = RGB(0, 64, 0);
    TColor LitColor = clLime;
    bool DrawOnScreen = false;
    std::int16_t Rows = 1;
    TSegmentSize SegmentSize = 2;
    std::string caption_;
    TScaledSegments scaled_;
};

// The display with its caption and grid published.
class TLEDLabel : public TLEDGadget {
    Q_OBJECT

public:
    explicit TLEDLabel(QWidget* owner = nullptr);

    using TLEDGadget::GetCaption;
    using TLEDGadget::GetColumns;
    using TLEDGadget::GetRows;
    using TLEDGadget::SetCaption;
    using TLEDGadget::SetColumns;
    using TLEDGadget::SetRows;
};
