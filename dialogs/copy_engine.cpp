#include "dialogs/copy_engine.h"

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_namespace.h"
#include "platform/text/text.h"
#include "platform/ui/application.h"
#include "platform/ui/ui_service.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

namespace {

// The drive letter of a path, upper-cased; none when it is not a to z.
std::optional<char> copy_DriveLetter(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    char c = path[0];
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z')
        return std::nullopt;
    return c;
}

// The name part of a list entry: the text after the last backslash or colon.
std::string copy_NamePart(const std::string& entry)
{
    const std::size_t cut = entry.find_last_of("\\:");
    return cut == std::string::npos ? entry : entry.substr(cut + 1);
}

std::string copy_Join(const std::string& dir, const std::string& name)
{
    return Cut255(dir + "\\" + name);
}

int copy_Percent(std::uint64_t done, std::uint64_t length)
{
    // An empty file is complete as soon as it is opened.
    if (length == 0)
        return 100;
    return static_cast<int>(
        std::nearbyint(static_cast<long double>(done) * 100.0L / static_cast<long double>(length)));
}

} // namespace

bool SameDirectory(const std::string& a, const std::string& b)
{
    const DosNamespace& ns = DosNamespace::Instance();
    const auto hostA = ns.ToHost(a);
    const auto hostB = ns.ToHost(b);
    if (hostA && hostB)
        return hostA->lexically_normal() == hostB->lexically_normal();
    return EqualsIgnoreAsciiCase(a, b);
}

std::string CopyDateText(std::uint32_t dosDateTime)
{
    const std::uint32_t date = dosDateTime >> 16;
    const std::uint32_t time = dosDateTime & 0xFFFF;
    const QDate d(static_cast<int>(1980 + (date >> 9)), static_cast<int>((date >> 5) & 15),
        static_cast<int>(date & 31));
    const QTime t(static_cast<int>(time >> 11), static_cast<int>((time >> 5) & 63),
        static_cast<int>((time & 31) * 2));
    const QLocale locale = QLocale::system();
    QString text = locale.toString(d, QLocale::ShortFormat);
    if (t.isValid() && t != QTime(0, 0)) {
        // The long time format without its time-zone field: a file's DOS time has no zone.
        QString format = locale.timeFormat(QLocale::LongFormat);
        format.remove(QRegularExpression(QStringLiteral("\\s*t+")));
        text += QLatin1Char(' ') + locale.toString(t, format.trimmed());
    }
    return text.toStdString();
}

int TCopyEngine::Ask(const std::string& text, TMsgDlgType kind, const TMsgDlgButtons& buttons)
{
    // A box comes over a progress form that shows where the run stands.
    if (progress_)
        progress_->Flush();
    return MessageDlg(text, kind, buttons);
}

void TCopyEngine::Warning(const std::string& text)
{
    Ask(text, TMsgDlgType::mtWarning, { TMsgDlgBtn::mbOK });
}

TCopyResult TCopyEngine::Run(TCopyProgress& progress)
{
    progress_ = &progress;
    struct Reset {
        TCopyProgress*& p;
        ~Reset() { p = nullptr; }
    } reset { progress_ };
    if (!FileList.empty())
        Prepare(SourceDir, TargetDir, true);
    return CopyFiles();
}

void TCopyEngine::Prepare(const std::string& source, const std::string& target, bool confirm)
{
    StartDir = DosNamespace::Instance().CurrentDir();
    // SetErrorMode(SEM_FAILCRITICALERRORS) has nothing to do here: a drive without a disk
    // already makes the namespace's calls fail instead of raising a system box.
    SourceDir = NormalizeDir(source);
    TargetDir = NormalizeDir(target);
    Cancelled = false;
    Confirm = confirm;
    OverwriteAll = !confirm;
}

std::string TCopyEngine::NormalizeDir(const std::string& dir)
{
    if (dir.size() == 1)
        return CheckDirectory(dir) ? dir + ":" : StartDir;
    if (!dir.empty() && dir.back() == '\\') {
        const std::string shortened = dir.substr(0, dir.size() - 1);
        return CheckDirectory(shortened) ? shortened : StartDir;
    }
    return CheckDirectory(dir) ? dir : StartDir;
}

bool TCopyEngine::CheckDirectory(const std::string& dir)
{
    const std::optional<char> letter = copy_DriveLetter(dir);
    if (!letter) {
        Warning("Invalid drive ID");
        return false;
    }
    auto& ns = DosNamespace::Instance();
    const int drive = *letter - 64;
    bool result;
    if (ns.GetDriveType(drive - 1) == DRIVE_REMOVABLE) {
        // The user leaves this only by putting a disk in.
        while (!CheckDisk(drive)) { }
        result = dir.size() <= 3 || ns.DirectoryExists(dir);
    } else if (dir.size() <= 3) {
        result = true;
    } else if (ns.DirectoryExists(dir)) {
        result = true;
    } else {
        Warning("\"" + dir + "\" Directory not found");
        result = false;
    }
    if (!ns.DiskSize(*letter))
        return false;
    return result;
}

bool TCopyEngine::CheckDisk(int drive)
{
    const char letter = static_cast<char>('A' + drive - 1);
    if (!DosNamespace::Instance().DiskSize(letter)) {
        Ask("Please insert a floppy disk into the floppy drive", TMsgDlgType::mtInformation,
            { TMsgDlgBtn::mbOK });
        return false;
    }
    return true;
}

TFileInfo TCopyEngine::GetFileInfo(const std::string& path)
{
    TFileInfo info;
    if (!DosNamespace::Instance().FileExists(path))
        return info;
    DosFile file;
    if (!file.Open(path, DosFile::Mode::Read)) {
        Warning("Could not open: " + path);
        return info;
    }
    info.Size = file.Size();
    info.Time = file.GetDateTime();
    return info;
}

std::uint64_t TCopyEngine::SpaceFor(const std::string& path)
{
    const std::optional<char> letter = copy_DriveLetter(path);
    if (!letter) {
        Warning("Invalid drive ID");
        return 0;
    }
    auto& ns = DosNamespace::Instance();
    std::uint64_t space = ns.DiskFree(path).value_or(0);
    // An existing file is replaced, so its bytes count as room.
    if (ns.FileExists(path))
        space += GetFileInfo(path).Size;
    return space;
}

TCopyResult TCopyEngine::CopyFiles()
{
    if (!CheckDirectory(SourceDir) || !CheckDirectory(TargetDir))
        return TCopyResult::Refused;
    if (SameDirectory(SourceDir, TargetDir)) {
        Warning("Can not overwrite source files.");
        return TCopyResult::Refused;
    }
    if (FileList.empty())
        return TCopyResult::Completed;

    auto& ns = DosNamespace::Instance();
    std::uint64_t total = 0;
    std::uint64_t freed = 0;
    for (const std::string& entry : FileList) {
        const std::string name = copy_NamePart(entry);
        DosFile source;
        if (!source.Open(copy_Join(SourceDir, name), DosFile::Mode::Read))
            continue;
        total += source.Size();
        const std::string target = copy_Join(TargetDir, name);
        if (ns.FileExists(target))
            freed += GetFileInfo(target).Size;
    }

    if (ns.DiskSize(TargetDir).value_or(0) < total) {
        Warning("Insufficient space on target for all of the selected files");
        return TCopyResult::Refused;
    }
    if (total > ns.DiskFree(TargetDir).value_or(0) + freed) {
        Warning("Insufficient free space on target for selected files");
        return TCopyResult::Refused;
    }

    for (const std::string& entry : FileList) {
        const std::string name = copy_NamePart(entry);
        const std::string sourcePath = copy_Join(SourceDir, name);
        const std::string targetPath = copy_Join(TargetDir, name);

        Application::ProcessMessages();
        if (progress_->CancelRequested()) {
            if (Ask("Do you really want to interrupt the copy process?",
                    TMsgDlgType::mtConfirmation, { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo })
                == mrYes) {
                Cancelled = true;
                break;
            }
            progress_->ResetCancel();
        }

        if (OverwriteAll || !ns.FileExists(targetPath)) {
            CopyOneFile(sourcePath, targetPath);
        } else {
            const TFileInfo sourceInfo = GetFileInfo(sourcePath);
            const TFileInfo targetInfo = GetFileInfo(targetPath);
            if (Overwrite != "No") {
                OverwriteAll = true;
                CopyOneFile(sourcePath, targetPath);
            } else {
                const std::string question = "Overwrite " + targetPath + "\r\n"
                    + "Size: " + std::to_string(targetInfo.Size)
                    + " bytes  Date:" + CopyDateText(targetInfo.Time) + "\r\n\r\n"
                    + "with: " + sourcePath + "\r\n" + "Size: " + std::to_string(sourceInfo.Size)
                    + " bytes  Date:" + CopyDateText(sourceInfo.Time) + "\r\n\r\n";
                const int answer = Ask(question, TMsgDlgType::mtConfirmation,
                    { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbAll });
                if (answer == mrAll)
                    OverwriteAll = true;
                if (answer == mrYes || answer == mrAll)
                    CopyOneFile(sourcePath, targetPath);
            }
        }

        Application::ProcessMessages();
        if (Cancelled)
            break;
    }
    OverwriteAll = !Confirm;
    return Cancelled ? TCopyResult::Cancelled : TCopyResult::Completed;
}

void TCopyEngine::CopyOneFile(const std::string& sourcePath, const std::string& targetPath)
{
    progress_->ShowFile(sourcePath, targetPath);
    Application::ProcessMessages();

    DosFile source;
    if (!source.Open(sourcePath, DosFile::Mode::Read)) {
        Warning("Could not open: " + sourcePath);
        return;
    }
    const std::uint32_t dateTime = source.GetDateTime();
    const std::uint64_t length = source.Size();

    // The copy needs strictly more room than the file's size.
    if (length >= SpaceFor(targetPath)) {
        source.Close();
        if (Ask("There is insufficient space on the target drive\r\nfor: " + sourcePath
                    + "\r\n\r\nDo you wish to cancel the copy process?",
                TMsgDlgType::mtConfirmation, { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo })
            == mrYes)
            Cancelled = true;
        return;
    }

    // The bytes go to a temporary file beside the target, which replaces the target only once
    // it is whole; the old target is not touched before that. A target we could not have
    // opened for writing (a folder, a read-only file) is still refused.
    auto& ns = DosNamespace::Instance();
    std::unique_ptr<AtomicFileWriter> writer;
    bool creatable = !ns.DirectoryExists(targetPath);
    if (creatable && ns.FileExists(targetPath)) {
        DosFile existing;
        creatable = existing.Open(targetPath, DosFile::Mode::ReadWrite);
    }
    if (creatable) {
        try {
            writer = std::make_unique<AtomicFileWriter>(targetPath);
        } catch (const EInOutError&) {
            creatable = false;
        }
    }
    if (!creatable) {
        source.Close();
        Warning("Could not create: " + targetPath);
        return;
    }

    auto buffer = std::make_unique<std::byte[]>(kCopyBlockSize);
    const std::span<std::byte> block(buffer.get(), kCopyBlockSize);
    DosFile& target = writer->File();
    std::uint64_t done = 0;
    for (;;) {
        const std::size_t got = source.Read(block);
        if (got == 0)
            break;
        const std::size_t written = target.Write(block.first(got));
        done += written;
        progress_->SetProgress(copy_Percent(done, length));
        if (written < got) {
            // A full disk: the old target stays, the partial copy goes (the writer's
            // destructor removes it).
            throw EInOutError("Cannot write " + targetPath + ": " + std::strerror(ENOSPC), 101);
        }
    }
    if (length == 0)
        progress_->SetProgress(100);
    writer->Commit(dateTime, AtomicFileWriter::Durability::NoSync);
    source.Close();
}
