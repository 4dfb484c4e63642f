// Desktop entries and DOS texts of any content, as the text viewer of tasks reads them: no
// crash, no argument lost, and a DOS text never grows or keeps a CR.

#include "platform/tasks/text_viewer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string file = "/tmp/READ ME.TXT";
    if (const auto exec = DesktopEntryExec(bytes)) {
        if (exec->size() > bytes.size())
            std::abort();
        const auto argv = DesktopExecArguments(*exec, file);
        for (const std::string& word : argv)
            if (word.empty())
                std::abort();
        // The file is always given, whole.
        if (!argv.empty() && argv.back().find(file) == std::string::npos
            && exec->find('%') == std::string::npos)
            std::abort();
    }
    const std::string text = TextWithLfLines(bytes);
    if (text.size() > bytes.size() || text.find('\r') != std::string::npos)
        std::abort();
    return 0;
}
