// libFuzzer harness of the enhanced metafile reader and player: parse, then play onto a small
// image.
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphic.h"
#include "platform/pictures/emf_metafile.h"

#include <QGuiApplication>
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

// Fontconfig keeps every font pattern it was asked for (fuzzed face names) for the life of
// the process; that cache is not our leak.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TEnhMetafile mf;
    try {
        mf.LoadFromData(std::span(data, size), "FUZZ.EMF");
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    mf.Draw(canvas, Rect(0, 0, 64, 64));
    return 0;
}
