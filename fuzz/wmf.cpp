// libFuzzer harness of the metafile reader and player: parse, then play onto a small image.
#include "fuzz/metafile_harness.h"
#include "platform/pictures/metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return PlayFuzzedPicture<TMetafile>(std::span(data, size), "FUZZ.WMF");
}
