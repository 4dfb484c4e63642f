#pragma once
// The metrics of the vector picture devices, shared by the SVG module and the raster operation
// device without linking one into the other.

#include <QPaintDevice>
#include <QSize>
#include <climits>

// A metric of a vector picture device of `size` pixels at the screen's 96 per inch.
inline int VectorDeviceMetric(QPaintDevice::PaintDeviceMetric metric, QSize size)
{
    switch (metric) {
    case QPaintDevice::PdmWidth:
        return size.width();
    case QPaintDevice::PdmHeight:
        return size.height();
    case QPaintDevice::PdmWidthMM:
        return qRound(size.width() * 25.4 / 96);
    case QPaintDevice::PdmHeightMM:
        return qRound(size.height() * 25.4 / 96);
    case QPaintDevice::PdmDpiX:
    case QPaintDevice::PdmDpiY:
    case QPaintDevice::PdmPhysicalDpiX:
    case QPaintDevice::PdmPhysicalDpiY:
        return 96;
    case QPaintDevice::PdmDepth:
        return 32;
    case QPaintDevice::PdmNumColors:
        return INT_MAX;
    case QPaintDevice::PdmDevicePixelRatio:
        return 1;
    case QPaintDevice::PdmDevicePixelRatioScaled:
        return int(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
}
