#pragma once
// GDI's geometry of boxed shapes, shared by the canvas and the metafile player so that both
// draw a Rectangle, Ellipse, Arc, Pie or Chord on the same pixels.

#include <QPointF>
#include <QRectF>

namespace gdi {

// The Qt path rectangle of a GDI shape whose box has exclusive right and bottom edges.
// penWidth 0 means no pen: the fill then ends one pixel short of the right and bottom
// edges, as GDI's does. A wide pen straddles the outline unless it is an inside-frame pen,
// which keeps its whole width within the box.
QRectF OutlineRect(const QRectF& box, double penWidth, bool insideFrame);

// The angle, for Qt's arc functions (degrees counter-clockwise from 3 o'clock on screen), of
// the place where the radial from the ellipse's centre through p crosses the ellipse. Qt's
// angles are parametric, so on a wide or tall ellipse this is not the angle of p itself.
double RadialAngle(const QRectF& ellipse, const QPointF& p);

// The counter-clockwise sweep from one angle to another, in (0, 360]: equal radials make
// the whole ellipse.
double CounterClockwiseSweep(double fromDegrees, double toDegrees);

} // namespace gdi
