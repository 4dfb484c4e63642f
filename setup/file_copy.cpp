/*
 * Copies two lists of files from the distribution disks, one into the destination tree and one
 * into folders named by placeholders. For each entry both passes show progress, wait for the right
 * disk, work out source path and installed name, build the target and hand over to ExpandCopy.
 * Ignoring a missing file goes on with the next entry; Cancel or a failed copy ends the pass with
 * false and leaves the files already copied in place. The disk number is shared state that runs on
 * from one entry, and one pass, to the next.
 */
#include "setup/file_copy.h"

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/lz/lzexpand.h"
#include "platform/text/text.h"
#include "platform/ui/application.h"
#include "platform/ui/ui_service.h"
#include "setup/dirsel.h"
#include "setup/main_form.h"
#include "setup/messages.h"
#include "setup/progress.h"
#include "setup/setup_state.h"

namespace {

std::string WithBackslash(std::string dir)
{
    // An empty folder becomes "\", so a file name can be appended to the result in any case.
    if (dir.empty() || dir.back() != '\\')
        dir += '\\';
    return dir;
}

void UpdateMainForm()
{
    // repaint() draws at once, where update() would wait for an event loop that does not turn
    // during the copy passes.
    if (frmMain)
        frmMain->repaint();
}

int InfoBox(const std::string& text, const TMsgDlgButtons& buttons)
{
    return MessageDlg(text, TMsgDlgType::mtInformation, buttons);
}

void CopyFailed()
{
    InfoBox(MsgTable[9], { TMsgDlgBtn::mbCancel });
}

// Holds the expansion engine for one pass, so every way out of the loop releases it.
class EngineForPass {
public:
    EngineForPass()
        : started_(LZStart() != 0)
    {
    }
    ~EngineForPass()
    {
        // LZDone pairs only with an LZStart that succeeded.
        if (started_)
            LZDone();
    }
    // A copy would release the engine a second time from its own destructor.
    EngineForPass(const EngineForPass&) = delete;
    EngineForPass& operator=(const EngineForPass&) = delete;
    bool Started() const { return started_; }

private:
    bool started_;
};

bool StartFailed()
{
    MessageDlg(MsgTable[8], TMsgDlgType::mtWarning, { TMsgDlgBtn::mbCancel });
    return false;
}

} // namespace

std::string SourcePath(const std::string& entry)
{
    // With the program on drive A, the entry "\APP.EX_" becomes "A:\APP.EX_".
    return Cut255(std::string(1, ProgramDrive()) + ":" + entry);
}

std::string PlainFileName(const std::string& name)
{
    // The colon counts as a separator too: "C:APP.EXE" and "..\BIN\APP.EXE" both give APP.EXE,
    // while "BIN\" leaves nothing and gives the empty result that the passes treat as a failed
    // copy.
    std::size_t cut = name.find_last_of("\\/:");
    std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
    if (base.empty() || base == "." || base == "..")
        return {};
    return base;
}

bool IsRelativeSubdir(const std::string& subdir)
{
    if (subdir.empty())
        return true;
    if (subdir.find(':') != std::string::npos || subdir.front() == '\\' || subdir.front() == '/')
        return false;
    std::size_t start = 0;
    while (start <= subdir.size()) {
        std::size_t end = subdir.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = subdir.size();
        std::string part = subdir.substr(start, end - start);
        // Whole components are compared, so "DOCS\..\X" is refused but "A..B" passes. A trailing
        // separator only adds an empty last component, which is harmless to the test.
        if (part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

TFindResult FindSourceFile(const std::string& Path)
{
    DosNamespace& dos = DosNamespace::Instance();
    if (!dos.FileExists(Path)) {
        // The number goes up once per missing file, not once per prompt. From disk 1 the box asks
        // for disk 2, and goes on asking for 2 while OK finds nothing.
        ++DiskNumber;
        for (;;) {
            std::string message = FillMessage(MsgTable[10], Path, std::to_string(DiskNumber));
            MessageBoxRequest prompt;
            prompt.text = message;
            prompt.kind = TMsgDlgType::mtInformation;
            prompt.buttons = { TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbIgnore };
            prompt.caption = Application::Title();
            prompt.diskDrive = Path.empty() ? char(0) : Path[0];
            const int answer = Ui().MessageBox(prompt);
            if (answer == mrOk) {
                if (dos.FileExists(Path))
                    break;
                continue;
            }
            if (answer == mrIgnore) {
                // Ignore means that no disk was changed, so the number goes back and the next
                // missing file asks for the same disk again.
                --DiskNumber;
                return TFindResult::Skip;
            }
            return TFindResult::Cancel;
        }
    }
    // Reached also when the file was there at once, so the caption is refreshed for each file
    // found.
    ShowDiskCaption();
    return TFindResult::Found;
}

bool ExpandCopy(const std::string& Source, const std::string& Target)
{
    DosNamespace& dos = DosNamespace::Instance();
    DosFile source;
    bool ok = source.Open(Source, DosFile::Mode::Read);
    // A read-only installed file refuses the copy, as creating over it would have.
    if (ok && dos.FileExists(Target)) {
        DosFile existing;
        // Opened only to learn whether the target may be written; nothing is read or written
        // through it, and it is gone before the writer starts.
        ok = existing.Open(Target, DosFile::Mode::ReadWrite);
    }
    if (ok) {
        try {
            // The expanded bytes go to a temporary file beside the target, which replaces
            // the target only when complete; on any failure the writer removes it.
            AtomicFileWriter writer(Target);
            // A negative result is an expansion error. The writer is then left uncommitted, which
            // keeps the previous target.
            ok = CopyLZFile(source, writer.File()) >= 0;
            // No flush per file: RunInstall syncs the file systems once after both passes, and
            // that call must stay for the copies to be durable.
            if (ok)
                writer.Commit(std::nullopt, AtomicFileWriter::Durability::NoSync);
        } catch (const EInOutError&) {
            ok = false;
        }
    }
    // Closed before the failure box, which waits for the user.
    source.Close();
    if (!ok)
        CopyFailed();
    return ok;
}

// The steps both passes take for entry `i` before they copy it: the progress line, the disk
// check and, when the file was found, its source path and the name it is installed under.
static TFindResult BeginEntry(
    const std::string& name, std::size_t i, std::string& source, std::string& expanded)
{
    ShowProgress(MsgTable[19] + " " + name, std::int32_t(i));
    source = SourcePath(name);
    const TFindResult found = FindSourceFile(source);
    if (found != TFindResult::Found)
        return found;
    expanded = PlainFileName(GetExpandedName(name));
    // A disk prompt may have covered the backdrop, so it is redrawn before the copy starts.
    UpdateMainForm();
    return found;
}

bool CopyFileList()
{
    const std::string destination = WithBackslash(DestinationDir());
    EngineForPass engine;
    if (!engine.Started())
        return StartFailed();
    for (std::size_t i = 0; i < FileNames.size(); ++i) {
        std::string source, expanded;
        const TFindResult found = BeginEntry(FileNames[i], i, source, expanded);
        if (found == TFindResult::Cancel)
            return false;
        if (found == TFindResult::Skip)
            continue;
        // The folder list may be shorter than the file list; files beyond its end go into the
        // destination itself. The reference binds to a temporary that lives until the end of this
        // iteration.
        const std::string& subdir = i < FileDirs.size() ? FileDirs[i] : std::string();
        if (expanded.empty() || !IsRelativeSubdir(subdir)) {
            CopyFailed();
            return false;
        }
        // Destination C:\APP\, subfolder BIN and file X.EXE give C:\APP\BIN\X.EXE.
        const std::string target = Cut255(
            subdir.empty() ? destination + expanded : destination + subdir + "\\" + expanded);
        if (!ExpandCopy(source, target))
            return false;
    }
    return true;
}

bool CopyWinFiles()
{
    if (!HaveWinFiles)
        return true;
    EngineForPass engine;
    if (!engine.Started())
        return StartFailed();
    DosNamespace& dos = DosNamespace::Instance();
    for (std::size_t i = 0; i < WinFileNames.size(); ++i) {
        std::string source, expanded;
        const TFindResult found = BeginEntry(WinFileNames[i], i, source, expanded);
        if (found == TFindResult::Cancel)
            return false;
        if (found == TFindResult::Skip)
            continue;
        const std::string& dir = i < WinFileDirs.size() ? WinFileDirs[i] : std::string();
        if (expanded.empty()) {
            CopyFailed();
            return false;
        }
        // The folder is a placeholder text here: "%S" with a system directory of C:\WINDOWS\SYSTEM
        // and the file X.DLL gives C:\WINDOWS\SYSTEM\X.DLL.
        const std::string target = Cut255(WithBackslash(ExpandPath(dir)) + expanded);
        // An installed copy newer than the disk's stays; equal stamps are copied again.
        if (dos.FileExists(target)) {
            auto sourceStamp = dos.GetFileDateTime(source);
            auto targetStamp = dos.GetFileDateTime(target);
            // If either stamp cannot be read, the file is copied. The comparison needs the source,
            // so even a file that is kept must first be found on its disk.
            if (sourceStamp && targetStamp && *sourceStamp < *targetStamp)
                continue;
        }
        if (!ExpandCopy(source, target))
            return false;
    }
    return true;
}
