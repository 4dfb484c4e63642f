/*
 * Answers the stages' requests and the UI service's dialogs with no person present, logging the
 * boxes, forms and destination it answers. A box gets its most positive button, and a disk prompt
 * gets the next disk of the drive's set. MessageBox compares each box with the one before and,
 * after kMaxRepeats identical ones in a row, gives the answer that cancels, so a loop of retries
 * can end. SilenceQtMessages is separate from the view: it filters Qt's messages for the whole
 * process.
 */
#include "setup/view/silent_view.h"

#include "platform/dos/dos_namespace.h"
#include "platform/tasks/win_exec.h"
#include "setup/run/install_paths.h"
#include "setup/run/setup_run.h"

#include <QCoreApplication>
#include <QDialog>
#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

namespace {
const char* kindName(TMsgDlgType kind)
{
    switch (kind) {
    case TMsgDlgType::mtWarning:
        return "warning";
    case TMsgDlgType::mtError:
        return "error";
    case TMsgDlgType::mtInformation:
        return "information";
    case TMsgDlgType::mtConfirmation:
        return "confirmation";
    case TMsgDlgType::mtCustom:
        // Leaves the switch to share the general name below with any value outside the enum.
        break;
    }
    return "message";
}

const char* resultName(int result)
{
    // Indexed by the result's number, so the order must follow the mr* values: 6 gives "Yes".
    // Anything outside 0 to 8 gives "?".
    static const std::array<const char*, 9> names
        = { "None", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No", "All" };
    return result >= 0 && result < static_cast<int>(names.size()) ? names[result] : "?";
}

// The positive answer among the box's buttons; a box offering none of them is closed.
int positiveAnswer(const TMsgDlgButtons& buttons)
{
    // The order of this table decides, not that of the box's buttons: Yes/No/Cancel gives Yes, and
    // Abort/Retry/Ignore gives Retry, which stands before the other two.
    static const std::array<std::pair<TMsgDlgBtn, int>, 8> order = { {
        { TMsgDlgBtn::mbYes, mrYes },
        { TMsgDlgBtn::mbOK, mrOk },
        { TMsgDlgBtn::mbAll, mrAll },
        { TMsgDlgBtn::mbRetry, mrRetry },
        { TMsgDlgBtn::mbIgnore, mrIgnore },
        { TMsgDlgBtn::mbCancel, mrCancel },
        { TMsgDlgBtn::mbNo, mrNo },
        { TMsgDlgBtn::mbAbort, mrAbort },
    } };
    for (const auto& [button, result] : order) {
        if (buttons.contains(button))
            return result;
    }
    return mrCancel;
}
}

namespace {
// The answer that gives up: Cancel where the box has it, else No, else Abort.
int cancelAnswer(const TMsgDlgButtons& buttons)
{
    if (buttons.contains(TMsgDlgBtn::mbCancel))
        return mrCancel;
    if (buttons.contains(TMsgDlgBtn::mbNo))
        return mrNo;
    if (buttons.contains(TMsgDlgBtn::mbAbort))
        return mrAbort;
    // A box with OK alone, for example, has none of the three and is answered as if it had been
    // closed.
    return mrCancel;
}
}

namespace {
QtMessageHandler previousHandler = nullptr;

void silentMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // The category may be null and is tested first, since a string_view must not be built from a
    // null pointer. "velmora.setup" passes; "qt.qpa" and "default" are dropped, warnings and
    // errors included.
    const bool ours
        = context.category && std::string_view(context.category).starts_with("velmora.");
    if (!ours)
        return;
    if (previousHandler)
        previousHandler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}
}

QtMessageHandler SilenceQtMessages()
{
    const QtMessageHandler replaced = qInstallMessageHandler(silentMessageHandler);
    // On a second call the handler replaced is this filter itself; keeping it as previousHandler
    // would make the filter call itself without end.
    if (replaced != silentMessageHandler)
        previousHandler = replaced;
    return replaced;
}

SilentView::SilentView(std::ostream& log, std::optional<std::string> destination)
    : log_(log)
    , destination_(std::move(destination))
{
}

void SilentView::Log(const std::string& line)
{
    log_ << line << '\n';
    // Flushed line by line, so the log reaches the latest answer even if the run stops abruptly.
    log_.flush();
}

int SilentView::MessageBox(const MessageBoxRequest& request)
{
    int answer = positiveAnswer(request.buttons);
    std::string note;
    // A disk prompt is answered by putting in the next disk of the set.
    if (request.diskDrive != 0) {
        DosNamespace& dos = DosNamespace::Instance();
        const char drive = request.diskDrive;
        // Disks count from 0 here and from 1 in the log: with disk 0 of a set of three in the
        // drive, next is 1, which is below 3, and the note says disk 2.
        const int next = dos.InsertedDisk(drive) + 1;
        if (next < static_cast<int>(dos.DiskSet(drive).size()) && dos.InsertDisk(drive, next)) {
            answer = mrOk;
            note = " (disk " + std::to_string(next + 1) + " inserted)";
        } else {
            answer = mrCancel;
            note = " (no further disk)";
        }
    }
    // What makes two boxes the same: all a box shows, what it was answered, and the disk in
    // its drive afterwards (a disk put in is a change).
    std::string box = std::to_string(static_cast<int>(request.kind)) + '\n' + request.caption + '\n'
        + request.text + '\n' + std::to_string(answer) + '\n';
    for (const TMsgDlgBtn button : request.buttons)
        box += std::to_string(static_cast<int>(button)) + ',';
    if (request.diskDrive != 0)
        box += '\n' + std::string(1, request.diskDrive)
            + std::to_string(DosNamespace::Instance().InsertedDisk(request.diskDrive));
    // A first showing counts as 1, so repeats_ is the length of the current run of identical
    // boxes.
    repeats_ = box == lastBox_ ? repeats_ + 1 : 1;
    lastBox_ = std::move(box);
    if (repeats_ >= kMaxRepeats) {
        // Replaces the answer only after the comparison text was built, so that text holds the
        // usual answer and the run is counted correctly up to this point.
        answer = cancelAnswer(request.buttons);
        note = " (the same box answered " + std::to_string(kMaxRepeats)
            + " times in a row with nothing changing: the run ends as its " + resultName(answer)
            + " would end it)";
        // Counting starts afresh: if the same box comes back even now, it gets its usual answer
        // until another full run has built up.
        repeats_ = 0;
        lastBox_.clear();
    }
    Log(std::string("[") + kindName(request.kind) + "] " + request.text + " -> "
        + resultName(answer) + note);
    return answer;
}

int SilentView::ShowModal(QDialog& form)
{
    // The form is never shown and none of its handlers run, so a caller gets the result but no
    // input from the form.
    Log("[form] " + form.windowTitle().toStdString() + " -> OK");
    return mrOk;
}

DestinationAnswer SilentView::AskDestination(const SetupRun& /*run*/, const std::string& suggested,
    const std::function<DestinationCheck(const std::string&)>& check)
{
    // Taken as the edit box would hold it. The choice does not change between tries, so a
    // refused one ends the run rather than being tried again.
    const std::string chosen = destination_ ? DestinationText(*destination_) : suggested;
    // The check runs once and must be set, as calling an empty std::function throws. Again and
    // Failed both end as DestinationAnswer::Failed.
    const bool accepted = check(chosen) == DestinationCheck::Accepted;
    Log("[destination] " + chosen + " -> " + resultName(accepted ? mrOk : mrCancel));
    return accepted ? DestinationAnswer::Chosen : DestinationAnswer::Failed;
}

void SilentView::Finish()
{
    // There is no window whose closing could end the program, so the end is left to OnFinish;
    // unset, nothing happens.
    if (OnFinish)
        OnFinish();
}

std::optional<std::string> SilentView::SelectDirectory(const std::string& startDir)
{
    // The start directory is returned as it came, with no look at whether it exists.
    Log("[select directory] " + startDir + " -> OK");
    return startDir;
}

std::optional<std::string> SilentView::ChooseFile(const FileDialogRequest& request)
{
    // A file request is treated as cancelled, and the caller must cope with getting no name.
    Log("[choose file] " + request.title + " -> Cancel");
    return std::nullopt;
}

void SilentView::ProcessMessages()
{
    QCoreApplication::processEvents();
}

bool SilentView::WaitForTask(const SetupRun& /*run*/, std::uint16_t instance)
{
    // Nothing in this view cancels the wait or asks about abandoning the install; the outcome of
    // WaitForTaskEnd is passed on as it is.
    return WaitForTaskEnd(instance);
}
