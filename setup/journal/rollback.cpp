#include "setup/journal/rollback.h"

#include "platform/ui/application.h"
#include "platform/ui/ui_service.h"
#include "setup/journal/journal.h"
#include "setup/run/messages.h"
#include "setup/run/setup_run.h"
#include "setup/run/stage_log.h"

#include <array>
#include <string>
#include <vector>

namespace {

constexpr const char* kStage = "install journal";

UndoPolicy policy = UndoPolicy::Ask;

// Closing the question from its frame gives its default, the undo: the safe answer.
bool personSaysUndo(const std::string& text)
{
    MessageBoxRequest question;
    question.text = text;
    question.kind = TMsgDlgType::mtConfirmation;
    question.buttons = { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo };
    question.caption = Application::Title();
    question.closeAnswer = TMsgDlgBtn::mbYes;
    return Ui().MessageBox(question) == mrYes;
}

bool wantsUndo(const std::string& question)
{
    switch (policy) {
    case UndoPolicy::Undo:
        return true;
    case UndoPolicy::Keep:
        return false;
    case UndoPolicy::Ask:
        break;
    }
    return personSaysUndo(question);
}

// Says exactly what could not be put back, in the log and in the box.
void reportIncomplete(int base, const std::vector<std::string>& notRestored)
{
    std::string text = UndoText(UndoMsg::UndoIncomplete, base);
    if (!notRestored.empty())
        text += "\n\n" + UndoText(UndoMsg::NotRestored, base);
    for (const std::string& line : notRestored) {
        StageLog(kStage, "not put back: " + line);
        text += "\n" + line;
    }
    MessageDlg(text, TMsgDlgType::mtWarning, { TMsgDlgBtn::mbOK });
}

} // namespace

void SetUndoPolicy(UndoPolicy p)
{
    policy = p;
}

void RecoverInterruptedRuns(const SetupRun& run)
{
    if (!InstallJournalEnabled())
        return;
    const int base = ChooseLanguageBase();
    for (const InstallRecord& record : FindInstalls(run.AppName)) {
        if (!record.interrupted)
            continue;
        // Another setup may have taken it up since it was found.
        const JournalLock lock(record.journal);
        if (!lock.Held())
            continue;
        // Unattended, a killed run is always undone: nobody chose to keep it.
        const bool undo = policy != UndoPolicy::Ask
            || personSaysUndo(FillMessage(UndoText(UndoMsg::UndoKilledRun, base), run.AppName, ""));
        const std::string what = "interrupted run into " + record.destination;
        if (!undo) {
            KeepInterruptedRun(record.journal);
            StageLog(kStage, what + ": kept");
            continue;
        }
        std::vector<std::string> notRestored;
        if (UndoInterruptedRun(record.journal, &notRestored)) {
            StageLog(kStage, what + ": undone");
        } else {
            StageLog(kStage, what + ": not wholly undone");
            reportIncomplete(base, notRestored);
        }
    }
}

void FinishRunJournal(const SetupRun& run)
{
    // A journal that could not be used is forgotten with its trouble: the next run tries anew.
    if (!RunJournalOpen()) {
        DropOpenRun();
        return;
    }
    // Ended before the copy (cancelled at the destination or the ready box, or the
    // destination could not be made): nothing was installed, so nothing is listed. The folders
    // it made stay, as they always did.
    if (!RunCopyBegan()) {
        DropOpenRun();
        return;
    }
    const bool failed = run.RunOutcome == SetupOutcome::InstallError
        || run.RunOutcome == SetupOutcome::TaskError
        || (run.RunOutcome == SetupOutcome::Cancelled && RunCopyBegan());
    if (!failed) {
        CloseOpenRun(run.RunOutcome == SetupOutcome::Success);
        return;
    }
    const int base = ChooseLanguageBase();
    if (!wantsUndo(UndoText(UndoMsg::UndoFailedRun, base))) {
        CloseOpenRun(false);
        StageLog(kStage, "changes kept");
        return;
    }
    std::vector<std::string> notRestored;
    if (UndoOpenRun(&notRestored)) {
        StageLog(kStage, "changes undone");
    } else {
        StageLog(kStage, "changes not wholly undone");
        reportIncomplete(base, notRestored);
    }
}
