// libFuzzer harness of the icon reader: a whole .ICO, and the same bytes as a resource image.
#include "platform/graphics/graphic.h"
#include "platform/pictures/icon.h"

#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span bytes(data, size);
    try {
        TIcon icon;
        icon.LoadFromIcoData(bytes, "FUZZ.ICO");
        (void)icon.SaveToIcoData();
    } catch (const EInvalidGraphic&) {
    }
    try {
        TIcon icon;
        icon.LoadFromResourceImage(bytes);
    } catch (const EInvalidGraphic&) {
    }
    return 0;
}
