// libFuzzer harness of the BMP reader.
#include "platform/graphics/graphic.h"
#include "platform/pictures/bmp_format.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // EInvalidGraphic is the expected answer to malformed bytes and ends the run normally; an
    // exception of another type escapes and stops the fuzzer.
    try {
        const QImage image = DecodeBmp(std::span(data, size), "FUZZ.BMP");
        (void)image.pixel(0, 0);
    } catch (const EInvalidGraphic&) {
    }
    return 0;
}
