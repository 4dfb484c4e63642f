/*
 * Carries out the stages' requests on the program's windows, sending boxes and the modal dialog
 * through the UI service. A progress display starts with BeginProgress, which shows the window and
 * sets the gauge's range, and ends with EndProgress. WaitForTask lends both windows a close
 * handler that cancels the wait, and takes it back before it asks anything. Without a destination
 * dialog the question counts as cancelled; requests to the other windows are skipped when those
 * are missing.
 */
#include "setup/view/qt_view.h"

#include "platform/tasks/win_exec.h"
#include "setup/run/setup_run.h"
#include "setup/view/backdrop.h"
#include "setup/view/destination_dialog.h"
#include "setup/view/progress_dialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWindow>

namespace {
// The passes run without the event loop, and a window cannot be painted before the window
// system has exposed it: without this wait the dialog stays blank for the whole copy.
void WaitUntilExposed(QWidget& window)
{
    // The wait is bounded, so a window that is never exposed costs a second and not the install.
    constexpr int kMaxWaitMs = 1000;
    QElapsedTimer waited;
    waited.start();
    // User input is held back, so no click or key is acted on from inside this wait. Each pass
    // handles pending events for at most 20 ms before the exposure and the time are looked at
    // again.
    while (window.windowHandle() && !window.windowHandle()->isExposed()
        && waited.elapsed() < kMaxWaitMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
}
}

QtView::QtView(TfrmMain* backdrop, TfrmDirSelect* dirSelect, TfrmProgress* progress)
    : backdrop_(backdrop)
    , dirSelect_(dirSelect)
    , progress_(progress)
{
}

DestinationAnswer QtView::AskDestination(const SetupRun& run, const std::string& suggested,
    const std::function<DestinationCheck(const std::string&)>& check)
{
    if (!dirSelect_)
        return DestinationAnswer::Cancelled;
    dirSelect_->ApplyCaptions(run.MsgTable);
    dirSelect_->Offer(suggested, check);
    const int result = Ui().ShowModal(*dirSelect_);
    const DestinationAnswer answer = dirSelect_->Answer();
    // The result goes before the dialog's own answer: a UI service may return OK without running
    // the dialog, which leaves Answer at Cancelled.
    if (result == mrOk)
        return DestinationAnswer::Chosen;
    return answer == DestinationAnswer::Failed ? answer : DestinationAnswer::Cancelled;
}

void QtView::BeginProgress(const SetupRun& run, int maxPosition)
{
    if (!progress_)
        return;
    progress_->ApplyCaptions(run.MsgTable);
    progress_->show();
    progress_->raise();
    WaitUntilExposed(*progress_);
    progress_->TotalGauge->SetMaxValue(maxPosition);
}

void QtView::ShowProgress(const SetupRun& run, const std::string& text, std::int32_t position)
{
    if (progress_)
        progress_->ShowProgress(run.MsgTable, run.DiskNumber, text, position);
}

void QtView::ShowDisk(const SetupRun& run)
{
    if (progress_)
        progress_->ShowDisk(run.MsgTable, run.DiskNumber);
}

int QtView::ShowBox(const MessageBoxRequest& box)
{
    return Ui().MessageBox(box);
}

void QtView::Refresh()
{
    if (backdrop_)
        backdrop_->repaint();
}

void QtView::EndProgress()
{
    if (progress_)
        progress_->hide();
}

void QtView::Finish()
{
    // OnCloseRequest must be empty by now: while it is set, the backdrop ignores a close and only
    // calls the handler.
    if (backdrop_)
        backdrop_->close();
}

bool QtView::WaitForTask(const SetupRun& run, std::uint16_t instance)
{
    // While the task runs setup's windows are live: closing either (close box, Alt+F4, Esc)
    // asks whether to abandon the install.
    const auto stop = [] { CancelTaskWait(); };
    if (progress_)
        progress_->AllowClose(stop);
    if (backdrop_)
        backdrop_->OnCloseRequest = stop;
    const bool ended = WaitForTaskEnd(instance);
    // Both handlers go before the question below, so closing a window during it no longer cancels
    // a wait that is over.
    if (progress_)
        progress_->AllowClose(nullptr);
    if (backdrop_)
        backdrop_->OnCloseRequest = nullptr;
    if (ended)
        return true;
    // The leading :: is needed because the member ShowBox hides the free function. Yes gives
    // false, the install abandoned; any other result gives true, the same as a task that ended.
    return ::ShowBox(*this, run.MsgTable[Msg::AbandonInstall], TMsgDlgType::mtConfirmation,
               { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo })
        != mrYes;
}
