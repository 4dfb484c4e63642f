// libFuzzer harness of the EMF+ player: the input is a stream of EMF+ records, carried in
// one comment of a small enhanced metafile (so the fuzzer spends its time on the records, not
// on the EMF header), then played onto a small image.
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphic.h"
#include "platform/pictures/emf_metafile.h"
#include "tests/fixtures/emf_fixtures.h"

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
    testemf::Emf emf;
    testemf::Bytes comment;
    testemf::Put32(comment, std::uint32_t(4 + size));
    testemf::Put32(comment, 0x2B464D45u);
    comment.insert(comment.end(), data, data + size);
    emf.RecBytes(70, comment).Rectangle(0, 0, 10, 10); // a fallback, drawn after GetDC
    TEnhMetafile mf;
    try {
        mf.LoadFromData(emf.Build(), "FUZZ.EMF");
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    mf.Draw(canvas, Rect(0, 0, 64, 64));
    return 0;
}
