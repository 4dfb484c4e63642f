/*
 * Decodes the binary ini.dat into nested lists of files, sections and entries, and loads it into
 * the run. ReadIniData fetches the bytes and ParseIniData walks the nesting, while IniDataReader
 * moves one position forward through the data, item by item. Data that ends between items gives a
 * shorter list, whereas a damaged item throws EIniDataError, which ReadIniData turns into a log
 * line, a message box and false.
 */
#include "setup/run/ini_data.h"

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/text/text.h"
#include "platform/ui/ui_service.h"
#include "setup/run/messages.h"
#include "setup/run/setup_run.h"
#include "setup/run/stage_log.h"

#include <optional>

namespace {

// Holds a view of the bytes and a reference to the file name, so both must outlive the reader.
class IniDataReader {
public:
    IniDataReader(std::string_view bytes, const std::string& fileName)
        : bytes_(bytes)
        , fileName_(fileName)
    {
    }

    // ReadDataCount: the low byte of two; none past the end.
    std::optional<int> ReadDataCount()
    {
        if (AtEnd())
            return std::nullopt;
        if (Left() < 2)
            Malformed("a count cut short by the end of the file");
        // The bytes 03 00 give 3, and 00 01 give 0. The high byte is skipped but must be present.
        const int low = Byte(pos_);
        pos_ += 2;
        return low;
    }

    // ReadDataString: none past the end.
    std::optional<std::string> ReadDataString()
    {
        if (AtEnd())
            return std::nullopt;
        const std::size_t n = Byte(pos_);
        // This check comes before the second length byte is read and also covers it. With n = 5,
        // seven bytes must be left.
        if (Left() < 2 + n)
            Malformed("a string of " + std::to_string(n)
                + " characters cut short by the end of the file");
        if (Byte(pos_ + 1) != n)
            Malformed("a string whose length bytes differ (" + std::to_string(n) + " and "
                + std::to_string(Byte(pos_ + 1)) + ")");
        const std::string_view raw = bytes_.substr(pos_ + 2, n);
        pos_ += 2 + n;
        // Bytes as they are when valid UTF-8 (a leading BOM included), else Windows-1252.
        if (DecodeText(raw).encoding == TextEncoding::Utf8)
            return std::string(raw);
        return Windows1252ToUtf8(raw);
    }

private:
    bool AtEnd() const { return pos_ >= bytes_.size(); }
    std::size_t Left() const { return bytes_.size() - pos_; }
    // Without the cast, a byte from 0x80 up could become a negative char and then a huge size.
    std::size_t Byte(std::size_t at) const { return static_cast<unsigned char>(bytes_[at]); }

    // The position moves only after an item has passed its checks, so the offset reported is where
    // the bad item starts.
    [[noreturn]] void Malformed(const std::string& what) const
    {
        throw EIniDataError(
            fileName_ + " is malformed: " + what + " at offset " + std::to_string(pos_));
    }

    std::string_view bytes_;
    const std::string& fileName_;
    std::size_t pos_ = 0;
};

} // namespace

// A missing count is read as 0 and a missing string ends its loop. If the file count is 2 but the
// data ends after the first file, the result holds one file. Bytes after the last counted item are
// not looked at.
IniData ParseIniData(std::string_view bytes, const std::string& fileName)
{
    IniDataReader reader(bytes, fileName);
    IniData data;
    const int files = reader.ReadDataCount().value_or(0);
    for (int f = 0; f < files; ++f) {
        auto name = reader.ReadDataString();
        if (!name)
            break;
        IniDataFile& file = data.emplace_back(IniDataFile { std::move(*name), {} });
        const int sections = reader.ReadDataCount().value_or(0);
        for (int s = 0; s < sections; ++s) {
            auto sectionName = reader.ReadDataString();
            if (!sectionName)
                break;
            IniDataSection& section
                = file.sections.emplace_back(IniDataSection { std::move(*sectionName), {} });
            const int entries = reader.ReadDataCount().value_or(0);
            for (int e = 0; e < entries; ++e) {
                auto entry = reader.ReadDataString();
                if (!entry)
                    break;
                section.entries.push_back(std::move(*entry));
            }
        }
    }
    return data;
}

bool ReadIniData(SetupRun& run)
{
    // Cleared first, so a failed read leaves an empty list rather than an earlier one.
    run.IniFileList.clear();
    const std::string name = std::string(1, ProgramDrive()) + ":ini.dat";
    std::string reason;
    try {
        // The full path serves the error text alone; the file is opened by its drive-relative
        // name.
        const std::string full = DosNamespace::Instance().FullPath(name);
        run.IniFileList = ParseIniData(ReadWholeFile(name), full.empty() ? name : full);
        return true;
    } catch (const EInOutError& e) {
        reason = e.what();
    } catch (const EIniDataError& e) {
        reason = e.what();
    }
    StageLog("INI files", reason);
    MessageDlg(
        FixedText(FixedMsg::IniDataMissing), TMsgDlgType::mtInformation, { TMsgDlgBtn::mbCancel });
    return false;
}
