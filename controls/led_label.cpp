/*
 * Draws a caption as rows of sixteen-segment cells and sizes the widget to the grid. LayoutCaption
 * turns the text into positioned pattern words, DrawCell splits each word into segments, and
 * DrawSegment draws one segment from the table that ScaleSegments made. PaintDisplay ties these
 * together and refreshes that table first, so the two draw methods depend on it having run with
 * the current mode and size. Setters that change the grid, the mode or the scale go through
 * UpdateDisplaySize, while colour and caption changes leave the size alone.
 */
#include "controls/led_label.h"

#include "controls/control_accessibility.h"
#include "controls/offscreen_paint.h"
#include "platform/text/text.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QString>

namespace {

struct led_Point {
    float x, y;
};

// Segment outlines in units of (S - 1); the four non-half fractions are the single-precision
// values the control has always used.
constexpr led_Point kPolygons[kLedSegments][6] = {
    { { 2, 2 }, { 3, 1 }, { 11, 1 }, { 12, 2 }, { 11, 3 }, { 3, 3 } },
    { { 2, 3 }, { 3, 4 }, { 3, 12 }, { 2, 13 }, { 1, 12 }, { 1, 4 } },
    { { 3.5f, 2.8f }, { 5.5f, 7.8f }, { 5.5f, 13 }, { 3.5f, 8 } },
    { { 7, 3 }, { 8, 4 }, { 8, 12 }, { 7, 13 }, { 6, 12 }, { 6, 4 } },
    { { 10.5f, 2.8f }, { 10.5f, 8 }, { 8.5f, 13 }, { 8.5f, 7.8f } },
    { { 12, 3 }, { 13, 4 }, { 13, 12 }, { 12, 13 }, { 11, 12 }, { 11, 4 } },
    { { 2, 14 }, { 3, 13 }, { 6, 13 }, { 7, 14 }, { 6, 15 }, { 3, 15 } },
    { { 7, 14 }, { 8, 13 }, { 11, 13 }, { 12, 14 }, { 11, 15 }, { 8, 15 } },
    { { 2, 15 }, { 3, 16 }, { 3, 24 }, { 2, 25 }, { 1, 24 }, { 1, 16 } },
    { { 5.5f, 15 }, { 5.5f, 20.2f }, { 3.5f, 25.2f }, { 3.5f, 20 } },
    { { 7, 15 }, { 8, 16 }, { 8, 24 }, { 7, 25 }, { 6, 24 }, { 6, 16 } },
    { { 8.5f, 15 }, { 10.5f, 20 }, { 10.5f, 25.2f }, { 8.5f, 20.2f } },
    { { 12, 15 }, { 13, 16 }, { 13, 24 }, { 12, 25 }, { 11, 24 }, { 11, 16 } },
    { { 2, 26 }, { 3, 25 }, { 11, 25 }, { 12, 26 }, { 11, 27 }, { 3, 27 } },
    { { 14, 25 }, { 16, 25 }, { 16, 27 }, { 14, 27 } },
    { { 14, 25 }, { 16, 25 }, { 16, 27 }, { 13, 30 }, { 14, 27 } },
    { { 6, 10 }, { 8, 10 }, { 8, 12 }, { 6, 12 } },
    { { 6, 16 }, { 8, 16 }, { 8, 18 }, { 6, 18 } },
};
// Outlines with fewer than six points leave a zeroed tail in kPolygons; these counts keep that
// tail from being drawn as corners at the origin.
constexpr int kPointCounts[kLedSegments] = { 6, 6, 4, 6, 4, 6, 6, 6, 6, 4, 6, 4, 6, 6, 4, 5, 4, 4 };

// Segment strokes in units of S.
constexpr led_Point kLines[kLedSegments][2] = {
    { { 2, 2 }, { 6, 2 } },
    { { 2, 3 }, { 2, 7 } },
    { { 2, 3 }, { 3.5f, 7 } },
    { { 4, 3 }, { 4, 7 } },
    { { 6, 3 }, { 4.5f, 7 } },
    { { 6, 3 }, { 6, 7 } },
    { { 2, 8 }, { 4, 8 } },
    { { 4, 8 }, { 6, 8 } },
    { { 2, 9 }, { 2, 13 } },
    { { 3.5f, 9 }, { 2, 13 } },
    { { 4, 9 }, { 4, 13 } },
    { { 4.5f, 9 }, { 6, 13 } },
    { { 6, 9 }, { 6, 13 } },
    { { 2, 14 }, { 6, 14 } },
    { { 7, 14 }, { 7.5f, 14 } },
    { { 7, 14 }, { 6, 16 } },
    { { 4, 5 }, { 4, 6 } },
    { { 4, 9 }, { 4, 10 } },
};

// With factor 1, a coordinate of 5.5 becomes 6 and 8.5 becomes 8, since a half goes to the even
// neighbour.
TPoint led_Scale(const led_Point& p, int factor)
{
    // Extended precision from the integer and the single-precision value, ties to even.
    return { int(Round(static_cast<long double>(factor) * static_cast<long double>(p.x))),
        int(Round(static_cast<long double>(factor) * static_cast<long double>(p.y))) };
}

bool led_IsPoint(char32_t ch)
{
    return ch == U'.' || ch == U',';
}

std::uint16_t led_PointPattern(char32_t ch)
{
    return ch == U'.' ? kPointPattern : kCommaPattern;
}

}

// The order is fixed by the positions CharIndex returns, so an entry moved or inserted here needs
// the same change there. In each word the top bit stands for segment 1 and the lowest for segment
// 16, as DrawCell reads them; the colon's word is a marker instead.
const std::array<std::uint16_t, 46> CharPatterns = {
    0x3B70, 0x1320, 0x0001, 0x0300, 0x0002, 0x0840, // * + , - . /
    0xCCCC, 0x1020, 0x8784, 0x870C, 0x4708, 0xC30C, 0xC38C, 0x8408, 0xC78C, 0xC70C, // 0-9
    0xFFFF, 0x0810, 0x2040, // : < >
    0xC788, 0x952C, 0xC084, 0x942C, 0xC384, 0xC380, 0xC18C, 0x4788, 0x9024, 0x048C, 0x4A90, 0x4084,
    0x6C88, 0x6498, 0xC48C, 0xC780, 0xC49E, 0xC790, 0xC214, 0x9020, 0x448C, 0x48C0, 0x44D8, 0x2850,
    0x2820, 0x8844, // A-Z
    0x2010, // backslash
};

// Digits fill positions 6 to 15 and letters 19 to 44, so '7' gives 13 and both 'C' and 'c' give
// 21.
int CharIndex(char32_t ch)
{
    switch (ch) {
    case U'*':
        return 0;
    case U'+':
        return 1;
    case U',':
        return 2;
    case U'-':
        return 3;
    case U'.':
        return 4;
    case U'/':
        return 5;
    case U':':
        return 16;
    case U'<':
        return 17;
    case U'>':
        return 18;
    case U'\\':
        return 45;
    default:
        break;
    }
    if (ch >= U'0' && ch <= U'9')
        return 6 + int(ch - U'0');
    if (ch >= U'A' && ch <= U'Z')
        return 19 + int(ch - U'A');
    if (ch >= U'a' && ch <= U'z')
        return 19 + int(ch - U'a');
    return -1;
}

std::uint16_t CharPattern(char32_t ch)
{
    const int index = CharIndex(ch);
    return index < 0 ? 0 : CharPatterns[std::size_t(index)];
}

bool LedLineDrawing(TLEDDrawMode mode, int segmentSize)
{
    return mode == TLEDDrawMode::dmLine || segmentSize == 1;
}

TLedCellSize LedCellSize(TLEDDrawMode mode, int segmentSize)
{
    if (LedLineDrawing(mode, segmentSize))
        return { 8 * segmentSize, 20 * segmentSize };
    return { 17 * (segmentSize - 1), 30 * (segmentSize - 1) };
}

QSize LedDisplaySize(int rows, int columns, int segmentSize, TLEDDrawMode mode)
{
    // Arguments and results are cut to 16 bits, so a large grid can wrap to a negative size: 200
    // columns at size 16 in polygon mode give 17 * 200 * 15 = 51000, which becomes -14536.
    // UpdateDisplaySize turns such a value into 0.
    const std::int16_t r = std::int16_t(rows), c = std::int16_t(columns),
                       s = std::int16_t(segmentSize);
    if (s == 1)
        return { std::int16_t(9 * c), std::int16_t(20 * r) };
    if (mode == TLEDDrawMode::dmPolygon)
        return { std::int16_t(17 * c * (s - 1)), std::int16_t(30 * r * (s - 1)) };
    return { std::int16_t(s * (8 * c + 1)), std::int16_t(20 * r * s) };
}

TScaledSegments ScaleSegments(TLEDDrawMode mode, int segmentSize)
{
    TScaledSegments out;
    out.lines = LedLineDrawing(mode, segmentSize);
    out.lineFallback = out.lines && mode == TLEDDrawMode::dmPolygon;
    out.penWidth = segmentSize;
    for (int s = 0; s < kLedSegments; ++s) {
        out.pointCounts[std::size_t(s)] = kPointCounts[s];
        if (out.lines) {
            for (int i = 0; i < 2; ++i)
                out.ends[std::size_t(s)][std::size_t(i)] = led_Scale(kLines[s][i], segmentSize);
        } else {
            for (int i = 0; i < kPointCounts[s]; ++i)
                out.polygons[std::size_t(s)][std::size_t(i)]
                    = led_Scale(kPolygons[s][i], segmentSize - 1);
        }
    }
    return out;
}

// Walks the caption once, keeping the drawing position, the row and the column together. With
// three columns and one row, "1.5" gives four entries: the 1, the 1 again with its point, the 5
// and one blank to fill the row.
std::vector<TLedCell> LayoutCaption(
    const std::string& caption, int columns, int rows, int segmentSize, TLEDDrawMode mode)
{
    const TLedCellSize cell = LedCellSize(mode, segmentSize);
    std::u32string text = QString::fromStdString(caption).toStdU32String();
    const std::size_t captionLength = text.size();
    if (!text.empty() && led_IsPoint(text.front()))
        text.insert(text.begin(), U' ');

    std::vector<TLedCell> cells;
    int X = segmentSize, Y = 0, row = 1, col = 0;
    // What the last character taken left behind on the current row.
    enum class Prev { None, Cell, Point } prev = Prev::None;
    std::uint16_t prevPattern = 0;
    auto draw = [&](std::uint16_t pattern) {
        cells.push_back({ X, Y, pattern });
        X += cell.w;
    };
    // Returns false once the last row is used up; the layout then stops and the rest of the
    // caption is dropped.
    auto newRow = [&] {
        ++row;
        if (row > rows)
            return false;
        Y += cell.h;
        X = segmentSize;
        col = 0;
        return true;
    };
    // The wrap waits until a character needs a cell. With four columns, the point in "ABCD.E" can
    // thus still join the D, and a carriage return after exactly four characters starts one new
    // row, not two.
    auto wrapIfFull = [&] { return col != columns || newRow(); };

    for (const char32_t ch : text) {
        // Skipping it makes a CR LF pair break the row once; a line feed alone breaks nothing.
        if (ch == U'\n')
            continue;
        if (ch == U'\r') {
            for (; col < columns; ++col)
                draw(0);
            if (!newRow())
                return cells;
            // A point that opens the new row must take a cell of its own, not join a blank of the
            // row above.
            prev = Prev::None;
            continue;
        }
        // After a point prev is Point, so the second of two points in a row goes into the next
        // cell.
        if (led_IsPoint(ch) && prev == Prev::Cell) {
            // The point joins the cell just drawn: draw that cell again with it lit.
            X -= cell.w;
            draw(prevPattern | led_PointPattern(ch));
            prev = Prev::Point;
            continue;
        }
        if (!wrapIfFull())
            return cells;
        prevPattern = led_IsPoint(ch) ? led_PointPattern(ch) : CharPattern(ch);
        draw(prevPattern);
        ++col;
        prev = led_IsPoint(ch) ? Prev::Point : Prev::Cell;
    }
    for (; col < columns; ++col)
        draw(0);
    // Fills the rows below the last one reached when the caption has fewer characters than the
    // grid has cells: "AB" on two rows of four is 2 < 8, so the second row gets four blanks.
    if (captionLength < std::size_t(columns) * std::size_t(std::max(rows, 0))) {
        for (int r = row + 1; r <= rows; ++r) {
            Y += cell.h;
            X = segmentSize;
            for (int c = 0; c < columns; ++c)
                draw(0);
        }
    }
    return cells;
}

TLEDGadget::TLEDGadget(QWidget* owner)
    : QWidget(owner)
{
    resize(75, 31);
    // The control paints every pixel of its area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    InstallControlAccessibility();
}

void TLEDGadget::SetBackColor(TColor value)
{
    if (value == BackColor)
        return;
    BackColor = value;
    update();
}

void TLEDGadget::SetDrawMode(TLEDDrawMode value)
{
    if (value == DrawMode)
        return;
    // Must be stored first, as UpdateDisplaySize reads the mode from the field.
    DrawMode = value;
    UpdateDisplaySize(Rows, Columns, SegmentSize);
}

void TLEDGadget::SetDrawOnScreen(bool value)
{
    DrawOnScreen = value;
    update();
}

void TLEDGadget::SetUnlitColor(TColor value)
{
    if (value == UnlitColor)
        return;
    UnlitColor = value;
    update();
}

void TLEDGadget::SetLitColor(TColor value)
{
    if (value == LitColor)
        return;
    LitColor = value;
    update();
}

void TLEDGadget::SetSegmentSize(TSegmentSize value)
{
    if (value == SegmentSize)
        return;
    UpdateDisplaySize(Rows, Columns, value);
}

void TLEDGadget::SetColumns(std::int16_t value)
{
    if (value == Columns)
        return;
    UpdateDisplaySize(Rows, value, SegmentSize);
}

void TLEDGadget::SetRows(std::int16_t value)
{
    if (value == Rows)
        return;
    UpdateDisplaySize(value, Columns, SegmentSize);
}

void TLEDGadget::SetCaption(const std::string& value)
{
    // The comparison uses the cut text, the form that is stored. Returning on an equal value also
    // ends the round trip when a control linked to the text property writes back what it was just
    // told.
    std::string cut = Cut255(value);
    if (cut == caption_)
        return;
    caption_ = std::move(cut);
    update();
    emit textChanged(Text());
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void TLEDGadget::UpdateDisplaySize(int rows, int columns, TSegmentSize segmentSize)
{
    Rows = std::int16_t(rows);
    Columns = std::int16_t(columns);
    SegmentSize = segmentSize;
    const QSize size = LedDisplaySize(Rows, Columns, SegmentSize, DrawMode);
    setGeometry(x(), y(), std::max(0, size.width()), std::max(0, size.height()));
    update();
}

void TLEDGadget::PaintDisplay(TCanvas& canvas)
{
    scaled_ = ScaleSegments(DrawMode, SegmentSize);
    LineFallback = scaled_.lineFallback;
    canvas.Brush.Color = BackColor;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.FillRect(Rect(0, 0, width(), height()));
    for (const TLedCell& c : LayoutCaption(caption_, Columns, Rows, SegmentSize, DrawMode))
        DrawCell(c.Pattern, canvas, c.X, c.Y);
}

void TLEDGadget::DrawCell(std::uint16_t pattern, TCanvas& canvas, int X, int Y)
{
    const TColor back = ColorToRGB(BackColor);
    // A segment in the background's colour would not show, so it is left out; setting UnlitColor
    // to BackColor therefore hides the unlit segments.
    auto segment = [&](int number, TColor color) {
        if (ColorToRGB(color) != back)
            DrawSegment(number, color, canvas, X, Y);
    };
    // Tested first because its word has all sixteen bits set and would light the whole cell. Only
    // the two dots, the last entries of the segment tables, are drawn, with no unlit segments
    // around them.
    if (pattern == kColonPattern) {
        segment(17, LitColor);
        segment(18, LitColor);
        return;
    }
    // The mask moves down as the number goes up: kPointPattern, 0x0002, is reached at number 15
    // and kCommaPattern, 0x0001, at 16. Those two are drawn only when lit, so an unlit point
    // leaves no trace.
    std::uint16_t mask = 0x8000;
    for (int number = 1; number <= 16; ++number, mask >>= 1) {
        if ((pattern & mask) != 0)
            segment(number, LitColor);
        else if (number < 15)
            segment(number, UnlitColor);
    }
}

void TLEDGadget::DrawSegment(int segment, TColor color, TCanvas& canvas, int X, int Y)
{
    // Segments are numbered from 1, the tables from 0.
    const std::size_t s = std::size_t(segment - 1);
    if (scaled_.lines) {
        canvas.Pen.Style = TPenStyle::psSolid;
        canvas.Pen.Color = color;
        canvas.Pen.Width = scaled_.penWidth;
        const auto& ends = scaled_.ends[s];
        canvas.MoveTo(ends[0].X + X, ends[0].Y + Y);
        canvas.LineTo(ends[1].X + X, ends[1].Y + Y);
        return;
    }
    canvas.Pen.Style = TPenStyle::psClear;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = color;
    std::array<TPoint, 6> points {};
    const int count = scaled_.pointCounts[s];
    for (int i = 0; i < count; ++i)
        points[std::size_t(i)] = { scaled_.polygons[s][std::size_t(i)].X + X,
            scaled_.polygons[s][std::size_t(i)].Y + Y };
    canvas.Polygon(std::span<const TPoint>(points.data(), std::size_t(count)));
}

void TLEDGadget::paintEvent(QPaintEvent*)
{
    if (DrawOnScreen) {
        TCanvas canvas(this);
        PaintDisplay(canvas);
        return;
    }
    PaintOffscreen(this, width(), height(), [this](TCanvas& canvas) { PaintDisplay(canvas); });
}

TLEDLabel::TLEDLabel(QWidget* owner)
    : TLEDGadget(owner)
{
}
