#pragma once
// The custom controls' paint path: the face is composed in an off-screen bitmap of the
// control's size and copied to the screen in one operation, or drawn straight on the screen
// when no bitmap can be had.

#include "platform/graphics/canvas.h"

#include <functional>
#include <stdexcept>

class QPaintDevice;

// Graphics resources ran out (the bitmap could not be made).
class EOutOfResources : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs `draw` on a bitmap of width x height and copies it onto `screen`; if that raises
// EOutOfResources, runs `draw` on `screen` itself. Other exceptions pass on.
void PaintOffscreen(
    QPaintDevice* screen, int width, int height, const std::function<void(TCanvas&)>& draw);
