// The SVG module: the clip-keeping SVG device over Qt Svg, loaded by the program only when it
// writes an SVG. Only its entries are exported.

#include "viewer/svg_writer_module.h"

#include "viewer/svg_clip_device.h"

#include <new>

#define SVG_MODULE_ENTRY extern "C" __attribute__((visibility("default")))

SVG_MODULE_ENTRY QPaintDevice* artvane_svg_device_new(int width, int height, const QString* title)
{
    return new (std::nothrow) SvgClipDevice(QSize(width, height), *title);
}

SVG_MODULE_ENTRY void artvane_svg_device_document(const QPaintDevice* device, QByteArray* out)
{
    *out = static_cast<const SvgClipDevice*>(device)->Svg();
}

SVG_MODULE_ENTRY void artvane_svg_device_delete(QPaintDevice* device)
{
    delete static_cast<SvgClipDevice*>(device);
}
