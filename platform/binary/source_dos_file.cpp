// A source over a DOS file; kept apart so that a program without the DOS layer can read
// through binary::Source.

#include "platform/binary/source.h"
#include "platform/dos/dos_file.h"

namespace {

class DosFileReader final : public binary::FileReader {
public:
    explicit DosFileReader(DosFile& file)
        : file_(file)
    {
    }
    bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override
    {
        try {
            file_.Seek(offset);
            std::size_t done = 0;
            while (done < out.size()) {
                const std::size_t n = file_.Read(std::as_writable_bytes(out.subspan(done)));
                if (n == 0)
                    return false; // the file shrank under us
                done += n;
            }
            return true;
        } catch (const EInOutError&) {
            return false; // the file cannot be read; running out of memory is not "not there"
        }
    }

private:
    DosFile& file_;
};

} // namespace

namespace binary {

Source::Source(DosFile& file)
    : ownReader_(std::make_unique<DosFileReader>(file))
    , file_(ownReader_.get())
    , size_(file.Size())
{
}

} // namespace binary
