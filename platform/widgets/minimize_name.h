#pragma once
// Shortening a path to fit a caption, as the old file controls did: the folders after the
// drive give way to "..." first ("c:\...\icons\old"), and only a last part that still does
// not fit is cut, with "..." at its end.

#include <functional>
#include <string>

class QFontMetrics;

std::string MinimizeName(
    const std::string& path, const std::function<bool(const std::string&)>& fits);
// Fits `path` in `maxWidth` pixels of `metrics`' font.
std::string MinimizeName(const std::string& path, const QFontMetrics& metrics, int maxWidth);
