/*
 * Chooses the setup's language and fills the run's message table, the button captions and the
 * dialogs' labels from it. The language comes from WIN.INI, unless setup.lst beside the program
 * turns international texts off. It becomes a base number, and a message's resource is that base
 * plus the message's own number. FillMessage later puts values into such texts.
 */
#include "setup/messages.h"

#include "platform/profile/ini_file.h"
#include "platform/text/text.h"
#include "setup/destination_dialog.h"
#include "setup/progress_dialog.h"
#include "setup/setup_list.h"
#include "setup/setup_run.h"

#include <QLabel>
#include <QPushButton>

namespace {
// LoadString's buffer of the old platform held 255 bytes with the terminator.
constexpr std::size_t kResourceChars = 254;

// The directory of the program's own path, up to and including its last ":" or "\".
std::string programDirectory()
{
    const std::string& path = ProgramPath();
    // "C:\SETUP\SETUP.EXE" gives "C:\SETUP\" and "A:SETUP.EXE" gives "A:". With neither mark the
    // result is empty, and a name appended to it stays relative.
    const std::size_t cut = path.find_last_of(":\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// The dialog's buttons carry an accelerator on their first letter, as they always did.
QString withAccelerator(const std::string& caption)
{
    const QString text = QString::fromStdString(caption);
    return text.contains('&') ? text : "&" + text;
}

// Replaces the first occurrence only. The result goes through Cut255 just when something was
// replaced; a text without the placeholder comes back as it was.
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
    // Unknown and empty codes end up here, so a language without its own texts gets English.
    return kEnglishBase;
}

int ChooseLanguageBase()
{
    std::string language = TIniFile("WIN.INI").ReadString("Intl", "sLanguage", "ENG");
    // This one value is read beside the program, not from the drive's current directory.
    const TIniFile setupList(programDirectory() + "setup.lst");
    // A missing entry counts as "True"; any value IsTrue rejects forces English whatever WIN.INI
    // says.
    if (!IsTrue(setupList.ReadString("Options", "International", "True")))
        language = "ENG";
    return LanguageBase(language);
}

void LoadMessages(SetupRun& run)
{
    const int base = ChooseLanguageBase();
    // Messages count from 1, so entry 1 is resource base + 1 and the last one is included.
    for (int n = 1; n <= kMessageCount; ++n)
        run.MsgTable.SetEntry(n, CutChars(LoadString(base + n), kResourceChars));
    // Must come before ApplyCaptions, which reads the OK and Cancel captions back through
    // ButtonCaption.
    SetButtonCaptions(LanguageButtonCaptions(base));
    ApplyCaptions(run);
}

void ApplyCaptions(const SetupRun& run)
{
    const auto text = [&run](Msg id) { return QString::fromStdString(run.MsgTable[id]); };
    // Either dialog may be absent, as in a silent run, and is then skipped.
    if (run.frmProgress) {
        run.frmProgress->labAcLabel->setText(text(Msg::ActionLabel));
        run.frmProgress->labProgLabel->setText(text(Msg::ProgressLabel));
    }
    if (run.frmDirSelect) {
        run.frmDirSelect->setWindowTitle(text(Msg::DirSelectCaption));
        run.frmDirSelect->labCaption->setText(text(Msg::DirSelectPrompt));
        run.frmDirSelect->btnOK->setText(withAccelerator(ButtonCaption(TMsgDlgBtn::mbOK)));
        run.frmDirSelect->btnCancel->setText(withAccelerator(ButtonCaption(TMsgDlgBtn::mbCancel)));
    }
}

std::string FillMessage(
    const std::string& Template, const std::string& Arg1, const std::string& Arg2)
{
    // "%1" is filled before "%2" is looked for: "%1 in %2" with "A" and "B" becomes "A in B".
    return replaceFirst(replaceFirst(Template, "%1", Arg1), "%2", Arg2);
}
