// libFuzzer harness of the export and thumbnail paths: a metafile loaded as a file of its kind,
// then drawn on transparency at the sizes a thumbnail and `--convert --size` ask for, which
// scale the page far from the picture's own, and written as SVG and PDF.
#include "viewer/picture_export.h"

#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

// Fontconfig keeps every font pattern it was asked for (fuzzed face names) for the life of
// the process; that cache is not our leak.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

namespace {

std::filesystem::path g_folder;

// The picture's side fitted into a thumbnail of `maxSide`, as the thumbnail command fits it.
QSize Fit(QSize natural, int maxSide)
{
    const double scale
        = std::min(double(maxSide) / natural.width(), double(maxSide) / natural.height());
    const auto side = [&](int n) { return std::clamp(int(std::lround(n * scale)), 1, maxSide); };
    return QSize(side(natural.width()), side(natural.height()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    g_folder = std::filesystem::temp_directory_path()
        / ("velmora-fuzz-export-" + std::to_string(getpid()));
    std::filesystem::create_directories(g_folder);
    // The default drive map's Z: is the host's root, and its C: lives in the XDG data folder.
    setenv("XDG_DATA_HOME", (g_folder / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_folder / "config").c_str(), 1);
    unsetenv("VELMORA_DRIVE_MAP");
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(*argc, *argv);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_folder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An enhanced metafile carries its signature in the header record.
    const bool enhanced
        = size >= 44 && data[40] == ' ' && data[41] == 'E' && data[42] == 'M' && data[43] == 'F';
    const std::filesystem::path file = g_folder / (enhanced ? "FUZZ.EMF" : "FUZZ.WMF");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    ExportPicture picture;
    try {
        picture.LoadFromFile("Z:" + file.string());
    } catch (const std::exception&) {
        return 0; // refused with a clear error
    }
    const QSize natural = picture.NaturalSize();
    if (natural.isEmpty())
        return 0;
    for (const QSize target :
        { Fit(natural, 256), Fit(natural, 32), QSize(300, 200), QSize(1, 97) }) {
        try {
            RenderTransparent(picture, target);
        } catch (const ENothingDrawn&) {
            // a picture with nothing to draw is refused, as the commands refuse it
        }
    }
    // SVG and PDF hand the drawing on to Qt's writers, raster operations as images.
    for (const OutputFormat format : { OutputFormat::Svg, OutputFormat::Pdf }) {
        try {
            RenderPicture(picture, format, Fit(natural, 256), "fuzz");
        } catch (const ENothingDrawn&) {
        }
    }
    return 0;
}
