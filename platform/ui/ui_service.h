#pragma once
// Every box and modal show goes through one UI service. The real one draws Qt dialogs; tests
// install a scripted one (tests/support) that records what would be shown and answers in order.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

class QDialog;
class QWidget;

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum class TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbHelp };
using TMsgDlgButtons = std::set<TMsgDlgBtn>;

// Modal results of the old platform.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrAbort = 3;
inline constexpr int mrRetry = 4;
inline constexpr int mrIgnore = 5;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;
inline constexpr int mrAll = 8;

// What a box shows; the scripted double records these.
struct MessageBoxRequest {
    std::string text;
    TMsgDlgType kind = TMsgDlgType::mtInformation;
    TMsgDlgButtons buttons;
    std::string caption; // the application title unless the caller names one
    // A prompt for another disk: the box also lets the user change the disk in this drive
    // (0: an ordinary box), and OK puts in disk `diskNumber` (1-based) when the drive's set
    // holds it.
    char diskDrive = 0;
    int diskNumber = 0;
    // What closing the box from its frame (or Esc) answers, when not the usual escape button:
    // the question's safe answer. It is the default button too.
    std::optional<TMsgDlgBtn> closeAnswer = std::nullopt;
};

// A file dialog request (open, save).
struct FileDialogRequest {
    bool save = false;
    std::string filter; // "EXE files|*.EXE|All files|*.*"
    int filterIndex = 1; // 1-based, as the old dialogs
    std::string fileName; // initial name, may be a mask such as "*.ICO"
    std::string initialDir; // DOS path; empty: the current directory
    std::string defaultExt; // "ICO": added to a typed name without extension
    std::string title;
    // Where a confirmed dialog leaves the file type the user chose (1-based); may be null.
    int* chosenFilterIndex = nullptr;
};

class UiService {
public:
    virtual ~UiService() = default;
    // A message box; returns one of the mr* results of the pressed button (mrCancel or the
    // dialog's escape answer when closed otherwise).
    virtual int MessageBox(const MessageBoxRequest& request) = 0;
    // Runs a modal form; returns its modal result.
    virtual int ShowModal(QDialog& form) = 0;
    // The select-directory dialog: the chosen DOS directory, or none when cancelled.
    virtual std::optional<std::string> SelectDirectory(const std::string& startDir) = 0;
    // Open and save dialogs: the chosen DOS file name, or none when cancelled.
    virtual std::optional<std::string> ChooseFile(const FileDialogRequest& request) = 0;
    // Pending-message processing (the real service runs the Qt event loop once).
    virtual void ProcessMessages() = 0;
};

// The service in force; the real Qt one unless a test installed another.
UiService& Ui();
// Installs `service` (tests); returns the previous one. Passing nullptr restores the real one.
UiService* SetUiService(UiService* service);

// The real service draws the select-directory and file dialogs through these hooks, which
// platform/widgets installs (a program calls InstallFileDialogs() and
// InstallSelectDirectoryDialog() at start).
using SelectDirectoryFn = std::function<std::optional<std::string>(const std::string& startDir)>;
using ChooseFileFn = std::function<std::optional<std::string>(const FileDialogRequest&)>;
void SetSelectDirectoryDialog(SelectDirectoryFn fn);
void SetChooseFileDialog(ChooseFileFn fn);

// Captions of the standard buttons. The old platform drew them in its own language; a program
// whose texts are in another one sets the matching captions once at start (default English).
struct ButtonCaptions {
    std::string Yes = "&Yes", No = "&No", OK = "OK", Cancel = "Cancel", Abort = "&Abort",
                Retry = "&Retry", Ignore = "&Ignore", All = "&All", Help = "&Help";
    // The disk prompt's own button and the box it opens (%1 the drive, %2 the disk's folder).
    std::string ChangeDisk = "Change &disk...", ChangeDiskTitle = "Change disk",
                DiskInDrive = "Disk in drive %1:", DiskItem = "Disk %1 (%2)", NoDisk = "No disk",
                DiskFolder = "&Folder...", DiskImage = "I&mage...",
                DiskImageFilter
        = "Disk images (*.img *.ima *.vfd *.flp *.dsk *.dmf *.iso *.zip *.7z)";
};
void SetButtonCaptions(const ButtonCaptions& captions);
const std::string& ButtonCaption(TMsgDlgBtn button);
const ButtonCaptions& CurrentButtonCaptions();

// The old platform's calls over the service.
int MessageDlg(
    const std::string& text, TMsgDlgType kind, const TMsgDlgButtons& buttons, int helpContext = 0);
// A plain information box: application title as caption, the text, one OK button.
void ShowMessage(const std::string& text);
