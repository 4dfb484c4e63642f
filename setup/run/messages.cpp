#include "setup/run/messages.h"

#include "platform/dos/dos_path.h"
#include "platform/profile/ini_file.h"
#include "platform/text/text.h"
#include "setup/run/setup_list.h"
#include "setup/run/setup_run.h"

namespace {
// LoadString's buffer of the old platform held 255 bytes with the terminator.
constexpr std::size_t kResourceChars = 254;

// The directory of the program's own path, up to and including its last ":" or "\".
std::string programDirectory()
{
    return ExtractFilePath(ProgramPath());
}

std::string replaceFirst(
    const std::string& text, const std::string& placeholder, const std::string& value)
{
    const std::size_t at = text.find(placeholder);
    if (at == std::string::npos)
        return text;
    std::string result = text;
    result.replace(at, placeholder.size(), value);
    return Cut255(result);
}
}

int LanguageBase(const std::string& languageCode)
{
    const std::string code = UpperAscii(languageCode);
    if (code == "DEU" || code == "DEA" || code == "DEL" || code == "DES")
        return kGermanBase;
    if (code == "DAN")
        return kDanishBase;
    if (code == "SVE")
        return kSwedishBase;
    return kEnglishBase;
}

int ChooseLanguageBase()
{
    std::string language = TIniFile("WIN.INI").ReadString("Intl", "sLanguage", "ENG");
    // This one value is read beside the program, not from the drive's current directory.
    const TIniFile setupList(programDirectory() + "setup.lst");
    if (!IsTrue(setupList.ReadString("Options", "International", "True")))
        language = "ENG";
    return LanguageBase(language);
}

void LoadMessages(SetupRun& run)
{
    const int base = ChooseLanguageBase();
    for (int n = 1; n <= kMessageCount; ++n)
        run.MsgTable.SetEntry(n, CutChars(LoadString(base + n), kResourceChars));
    SetButtonCaptions(LanguageButtonCaptions(base));
}

std::string FillMessage(
    const std::string& Template, const std::string& Arg1, const std::string& Arg2)
{
    return replaceFirst(replaceFirst(Template, "%1", Arg1), "%2", Arg2);
}
