/*
 * Turns GDI boxes and radial points into the rectangles and angles that Qt's path functions take.
 */
#include "platform/graphics/gdi_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gdi {

QRectF OutlineRect(const QRectF& box, double penWidth, bool insideFrame)
{
    // A 5-pixel inside-frame pen gives an inset of 2, so a box from 0 to 10 yields a path from 2
    // to 7.
    const double inset = insideFrame && penWidth > 1 ? (penWidth - 1) / 2 : 0;
    QRectF r = box.normalized().adjusted(inset, inset, -inset - 1, -inset - 1);
    r.setWidth(std::max(0.0, r.width()));
    r.setHeight(std::max(0.0, r.height()));
    return r;
}

double RadialAngle(const QRectF& ellipse, const QPointF& p)
{
    const QPointF d = p - ellipse.center();
    // Screen y grows downwards, so it is negated for counter-clockwise angles.
    double x = d.x(), y = -d.y();
    // Scaling the radial to the unit circle gives the parametric angle of its crossing.
    if (ellipse.width() > 0 && ellipse.height() > 0) {
        x /= ellipse.width();
        y /= ellipse.height();
    }
    return std::atan2(y, x) * 180.0 / std::numbers::pi;
}

double CounterClockwiseSweep(double fromDegrees, double toDegrees)
{
    double sweep = std::fmod(toDegrees - fromDegrees, 360.0);
    // fmod keeps the sign: 350 to 10 gives -340, hence 20.
    if (sweep <= 0)
        sweep += 360;
    return sweep;
}

} // namespace gdi
