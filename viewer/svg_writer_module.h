#pragma once
// The entries of the SVG module (artvane-svg-writer.so) and what they take: the program and
// the module are built together, so they share Qt's types as they are.

#include <QByteArray>
#include <QPaintDevice>
#include <QString>

extern "C" {
// A new SVG device of `width` x `height` pixels titled `title`; null when out of memory.
using SvgDeviceNew = QPaintDevice* (*)(int width, int height, const QString* title);
// The document of a device made by SvgDeviceNew, once painting on it has ended.
using SvgDeviceDocument = void (*)(const QPaintDevice* device, QByteArray* out);
// Frees a device made by SvgDeviceNew.
using SvgDeviceDelete = void (*)(QPaintDevice* device);
}

inline constexpr const char* kSvgDeviceNew = "artvane_svg_device_new";
inline constexpr const char* kSvgDeviceDocument = "artvane_svg_device_document";
inline constexpr const char* kSvgDeviceDelete = "artvane_svg_device_delete";
