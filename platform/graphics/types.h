#pragma once
// Points and rectangles with the old platform's meaning: Right and Bottom are exclusive.

#include <QPoint>
#include <QRect>
#include <cmath>

struct TPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
    static TRect FromQRect(const QRect& r)
    {
        return { r.left(), r.top(), r.left() + r.width(), r.top() + r.height() };
    }
    friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Rect(int left, int top, int right, int bottom)
{
    return { left, top, right, bottom };
}
inline TPoint Point(int x, int y)
{
    return { x, y };
}

// Rounding of the controls' extended-precision arithmetic: nearest, ties to even
// (3.5 -> 4, 10.5 -> 10, -2.5 -> -2).
inline long long Round(long double value)
{
    return std::llrint(value);
}

// Screen metrics and resolution of the platform.
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int kScreenPixelsPerInch = 96;
// 32 for the icon sizes, 17 for the scroll bar height; the screen size from the display.
int GetSystemMetrics(int index);
