/*
 * Packs colours into one signed 32-bit integer and takes them apart again, in constexpr code. The
 * sign tells the two kinds apart: what RGB makes is never negative, what SystemColor makes has the
 * top bit set, and ColorToRGB branches on exactly that. A system colour holds an index and no
 * channels, so pass it through ColorToRGB before reading red, green or blue from it.
 */
#pragma once
// Colours as the old platform held them: 0x00BBGGRR, and system colours with the high bit set
// (0x80000000 | COLOR_xxx index), resolved through the classic default scheme.

#include <cstdint>

using TColor = std::int32_t;

inline constexpr TColor RGB(int r, int g, int b)
{
    // Masking keeps an out-of-range channel from spilling into its neighbour: 256 becomes 0 and -1
    // becomes 255.
    return TColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
inline constexpr int GetRValue(TColor c)
{
    // For an unresolved system colour this is its index: clBtnFace gives 15, not the 192 of its
    // grey.
    return c & 0xFF;
}
inline constexpr int GetGValue(TColor c)
{
    return (c >> 8) & 0xFF;
}
inline constexpr int GetBValue(TColor c)
{
    return (c >> 16) & 0xFF;
}

inline constexpr TColor clBlack = RGB(0, 0, 0);
inline constexpr TColor clMaroon = RGB(128, 0, 0);
inline constexpr TColor clGreen = RGB(0, 128, 0);
inline constexpr TColor clOlive = RGB(128, 128, 0);
inline constexpr TColor clNavy = RGB(0, 0, 128);
inline constexpr TColor clPurple = RGB(128, 0, 128);
inline constexpr TColor clTeal = RGB(0, 128, 128);
inline constexpr TColor clGray = RGB(128, 128, 128);
inline constexpr TColor clSilver = RGB(192, 192, 192);
inline constexpr TColor clRed = RGB(255, 0, 0);
inline constexpr TColor clLime = RGB(0, 255, 0);
inline constexpr TColor clYellow = RGB(255, 255, 0);
inline constexpr TColor clBlue = RGB(0, 0, 255);
inline constexpr TColor clFuchsia = RGB(255, 0, 255);
inline constexpr TColor clAqua = RGB(0, 255, 255);
inline constexpr TColor clWhite = RGB(255, 255, 255);

inline constexpr TColor SystemColor(int index)
{
    // The OR is done unsigned because 0x80000000 does not fit an int; the cast then makes the
    // result negative, so index 15 gives 0x8000000F.
    return TColor(0x80000000u | unsigned(index));
}
// These indices are positions in ColorToRGB's scheme table, so both must keep the same order.
inline constexpr TColor clScrollBar = SystemColor(0);
inline constexpr TColor clBackground = SystemColor(1);
inline constexpr TColor clActiveCaption = SystemColor(2);
inline constexpr TColor clInactiveCaption = SystemColor(3);
inline constexpr TColor clMenu = SystemColor(4);
inline constexpr TColor clWindow = SystemColor(5);
inline constexpr TColor clWindowFrame = SystemColor(6);
inline constexpr TColor clMenuText = SystemColor(7);
inline constexpr TColor clWindowText = SystemColor(8);
inline constexpr TColor clCaptionText = SystemColor(9);
inline constexpr TColor clActiveBorder = SystemColor(10);
inline constexpr TColor clInactiveBorder = SystemColor(11);
inline constexpr TColor clAppWorkSpace = SystemColor(12);
inline constexpr TColor clHighlight = SystemColor(13);
inline constexpr TColor clHighlightText = SystemColor(14);
inline constexpr TColor clBtnFace = SystemColor(15);
inline constexpr TColor clBtnShadow = SystemColor(16);
inline constexpr TColor clGrayText = SystemColor(17);
inline constexpr TColor clBtnText = SystemColor(18);
inline constexpr TColor clInactiveCaptionText = SystemColor(19);
inline constexpr TColor clBtnHighlight = SystemColor(20);

// Plain RGB of any colour: system colours through the classic default scheme.
TColor ColorToRGB(TColor color);
