#include "dialogs/copy_engine.h"

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_folder.h"
#include "platform/dos/dos_namespace.h"
#include "platform/dos/dos_path.h"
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
#include <unordered_set>
#include <vector>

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
    return ExtractFileName(entry);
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

TCopyResult TCopyEngine::Run(TCopyProgress& progress, TOverwrite overwrite)
{
    progress_ = &progress;
    overwrite_ = overwrite;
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

    // Both folders are resolved once; every file is then a name inside them.
    DosFolder source;
    DosFolder target;
    for (auto [folder, dir] : { std::pair { &source, &SourceDir }, { &target, &TargetDir } }) {
        if (!folder->Open(*dir)) {
            Warning("\"" + *dir + "\" Directory not found");
            return TCopyResult::Refused;
        }
    }

    auto& ns = DosNamespace::Instance();
    std::uint64_t total = 0;
    std::uint64_t freed = 0;
    // What each target was before the run; a name the run has written is looked at again.
    std::vector<std::optional<DosFolder::Entry>> targets(FileList.size());
    std::unordered_set<std::string> written;
    for (std::size_t i = 0; i < FileList.size(); ++i) {
        const std::string name = copy_NamePart(FileList[i]);
        targets[i] = target.Find(name);
        const auto from = source.Find(name);
        if (!from || !from->isFile)
            continue;
        total += from->size;
        if (targets[i] && targets[i]->isFile)
            freed += targets[i]->size;
    }

    if (ns.DiskSize(TargetDir).value_or(0) < total) {
        Warning("Insufficient space on target for all of the selected files");
        return TCopyResult::Refused;
    }
    freeSpace_ = ns.DiskFree(TargetDir).value_or(0);
    if (total > freeSpace_ + freed) {
        Warning("Insufficient free space on target for selected files");
        return TCopyResult::Refused;
    }

    for (std::size_t i = 0; i < FileList.size(); ++i) {
        const std::string name = copy_NamePart(FileList[i]);
        const std::string sourcePath = copy_Join(SourceDir, name);
        const std::string targetPath = copy_Join(TargetDir, name);

        // Messages are processed before each file; the call that ends a file already did it
        // for the next, with nothing in between.
        if (i == 0)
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

        const std::string key = DosCaseKey(name);
        const auto existing = written.count(key) ? target.Find(name) : targets[i];
        written.insert(key);
        const CopyItem item { source, target, name, sourcePath, targetPath, existing };
        if (OverwriteAll || !existing || !existing->isFile) {
            CopyOneFile(item);
        } else {
            const auto from = source.Find(name);
            const TFileInfo sourceInfo = from && from->isFile
                ? TFileInfo { from->DosDateTime(), from->size }
                : TFileInfo {};
            const TFileInfo targetInfo { existing->DosDateTime(), existing->size };
            if (overwrite_ == TOverwrite::Replace) {
                OverwriteAll = true;
                CopyOneFile(item);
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
                    CopyOneFile(item);
            }
        }

        Application::ProcessMessages();
        if (Cancelled)
            break;
    }
    OverwriteAll = !Confirm;
    return Cancelled ? TCopyResult::Cancelled : TCopyResult::Completed;
}

void TCopyEngine::CopyOneFile(const CopyItem& item)
{
    progress_->ShowFile(item.sourcePath, item.targetPath);
    Application::ProcessMessages();

    DosFile source;
    DosFolder::Entry opened;
    if (!item.from.OpenRead(item.name, source, &opened)) {
        Warning("Could not open: " + item.sourcePath);
        return;
    }
    const std::uint64_t length = opened.size;

    // The free space read at the start is kept up to date as files are written; the disk is
    // asked again only when a file comes close to what is left.
    const bool replaces = item.existing && item.existing->isFile;
    const std::uint64_t replaced = replaces ? item.existing->size : 0;
    if (length + kCopySpaceMargin >= freeSpace_ + replaced)
        freeSpace_ = DosNamespace::Instance().DiskFree(TargetDir).value_or(0);
    // The copy needs strictly more room than the file's size.
    if (length >= freeSpace_ + replaced) {
        source.Close();
        if (Ask("There is insufficient space on the target drive\r\nfor: " + item.sourcePath
                    + "\r\n\r\nDo you wish to cancel the copy process?",
                TMsgDlgType::mtConfirmation, { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo })
            == mrYes)
            Cancelled = true;
        return;
    }

    // The bytes go to a file of their own that takes the target's name only once it is
    // whole; the old target is not touched before that. A target we could not have opened
    // for writing (a folder, a read-only file) is still refused.
    std::optional<FolderFileWriter> writer;
    bool creatable = !(item.existing && item.existing->isDirectory)
        && !(replaces && !item.to.CanWrite(*item.existing));
    if (creatable) {
        try {
            writer.emplace(item.to, item.name, item.existing);
        } catch (const EInOutError&) {
            creatable = false;
        }
    }
    if (!creatable) {
        source.Close();
        Warning("Could not create: " + item.targetPath);
        return;
    }

    if (!buffer_)
        buffer_ = std::make_unique<std::byte[]>(kCopyBlockSize);
    const std::span<std::byte> block(buffer_.get(), kCopyBlockSize);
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
            throw EInOutError(
                "Cannot write " + item.targetPath + ": " + std::strerror(ENOSPC), 101);
        }
        // Read fills the block unless the file has ended.
        if (got < block.size())
            break;
    }
    if (length == 0)
        progress_->SetProgress(100);
    try {
        writer->Commit(opened);
    } catch (const EInOutError& e) {
        // A target that refuses its replacement (an immutable file, a read-only mount) is one
        // we could not have created; the old file stays.
        if (e.errorCode != 5)
            throw;
        source.Close();
        Warning("Could not create: " + item.targetPath);
        return;
    }
    source.Close();
    // Whole blocks, as the file system counts them; the next query corrects any drift.
    const std::uint64_t used = (done + 4095) / 4096 * 4096;
    const std::uint64_t room = freeSpace_ + replaced;
    freeSpace_ = room > used ? room - used : 0;
}
