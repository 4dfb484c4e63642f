// libFuzzer harness of the EMF+ player: the input is a stream of EMF+ records, carried in
// one comment of a small enhanced metafile (so the fuzzer spends its time on the records, not
// on the EMF header), then played onto a small image.
#include "fuzz/metafile_harness.h"
#include "platform/pictures/emf_metafile.h"
#include "tests/fixtures/emf_fixtures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    testemf::Emf emf;
    testemf::Bytes comment;
    testemf::Put32(comment, std::uint32_t(4 + size));
    testemf::Put32(comment, 0x2B464D45u);
    comment.insert(comment.end(), data, data + size);
    emf.RecBytes(70, comment).Rectangle(0, 0, 10, 10); // a fallback, drawn after GetDC
    return PlayFuzzedPicture<TEnhMetafile>(emf.Build(), "FUZZ.EMF");
}
