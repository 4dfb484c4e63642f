/*
 * Decides whether the changes of an unfinished installation are undone or kept, and has the
 * install journal carry that out. RecoverInterruptedRuns deals with runs that an earlier start
 * left behind, while FinishRunJournal settles the run whose journal is open now. Both take their
 * wording from UndoText, log the result and warn when an undo was incomplete. The file-wide policy
 * decides whether a person is asked, so SetUndoPolicy has to come before either of them to have an
 * effect.
 */
#include "setup/rollback.h"

#include "platform/ui/ui_service.h"
#include "setup/journal.h"
#include "setup/messages.h"
#include "setup/setup_run.h"
#include "setup/stage_log.h"

#include <array>

namespace {

constexpr const char* kStage = "install journal";

// Shared by both entry points; until SetUndoPolicy is called, a person is asked.
UndoPolicy policy = UndoPolicy::Ask;

// UndoText uses the UndoMsg value as an index, so the blocks below must keep the enumerators'
// order. A block with too few texts would still compile, with null pointers at its end that cannot
// become a std::string.
constexpr std::size_t kUndoTexts = 6;
using Texts = std::array<const char*, kUndoTexts>;

constexpr Texts kEnglish = {
    "The installation did not finish. Do you want to undo the changes it made? Click YES to "
    "undo them, or NO to keep them.",
    "An earlier installation of %1 was stopped before it finished. Do you want to undo the "
    "changes it made? Click YES to undo them, or NO to keep them.",
    "Do you want to remove %1 and everything its installation added? Click YES to remove it, "
    "or NO to keep it.",
    "%1 has been removed.",
    "Left in place:",
    "Some changes could not be undone.",
};

constexpr Texts kGerman = {
    "Die Installation wurde nicht abgeschlossen. Möchten Sie die vorgenommenen Änderungen "
    "rückgängig machen? Klicken Sie auf JA, um sie rückgängig zu machen, oder auf NEIN, um sie "
    "zu behalten.",
    "Eine frühere Installation von %1 wurde vor ihrem Ende abgebrochen. Möchten Sie die "
    "vorgenommenen Änderungen rückgängig machen? Klicken Sie auf JA, um sie rückgängig zu "
    "machen, oder auf NEIN, um sie zu behalten.",
    "Möchten Sie %1 und alles, was bei der Installation hinzugefügt wurde, entfernen? Klicken "
    "Sie auf JA, um es zu entfernen, oder auf NEIN, um es zu behalten.",
    "%1 wurde entfernt.",
    "Nicht entfernt:",
    "Einige Änderungen konnten nicht rückgängig gemacht werden.",
};

constexpr Texts kDanish = {
    "Installationen blev ikke fuldført. Vil du fortryde de ændringer, den har foretaget? Klik "
    "på JA for at fortryde dem, eller på NEJ for at beholde dem.",
    "En tidligere installation af %1 blev afbrudt, før den var færdig. Vil du fortryde de "
    "ændringer, den har foretaget? Klik på JA for at fortryde dem, eller på NEJ for at "
    "beholde dem.",
    "Vil du fjerne %1 og alt, hvad installationen har tilføjet? Klik på JA for at fjerne det, "
    "eller på NEJ for at beholde det.",
    "%1 er blevet fjernet.",
    "Ikke fjernet:",
    "Nogle ændringer kunne ikke fortrydes.",
};

constexpr Texts kSwedish = {
    "Installationen slutfördes inte. Vill du ångra de ändringar den gjorde? Klicka på JA för "
    "att ångra dem, eller på NEJ för att behålla dem.",
    "En tidigare installation av %1 avbröts innan den var klar. Vill du ångra de ändringar den "
    "gjorde? Klicka på JA för att ångra dem, eller på NEJ för att behålla dem.",
    "Vill du ta bort %1 och allt som installationen lade till? Klicka på JA för att ta bort "
    "det, eller på NEJ för att behålla det.",
    "%1 har tagits bort.",
    "Inte borttaget:",
    "Vissa ändringar kunde inte ångras.",
};

// Anything but Yes counts as keeping the changes, including a box closed without a choice.
bool personSaysUndo(const std::string& text)
{
    return MessageDlg(text, TMsgDlgType::mtConfirmation, { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo })
        == mrYes;
}

// Lets a fixed policy answer without a box. RecoverInterruptedRuns does not use this, because it
// treats Keep differently.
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

void reportIncomplete(int base)
{
    MessageDlg(
        UndoText(UndoMsg::UndoIncomplete, base), TMsgDlgType::mtWarning, { TMsgDlgBtn::mbOK });
}

} // namespace

void SetUndoPolicy(UndoPolicy p)
{
    policy = p;
}

UndoPolicy CurrentUndoPolicy()
{
    return policy;
}

// An unknown language base falls back to English. The text is returned raw: %1 is still in it, and
// the caller fills it in.
std::string UndoText(UndoMsg id, int languageBase)
{
    const Texts* texts = &kEnglish;
    if (languageBase == kGermanBase)
        texts = &kGerman;
    else if (languageBase == kDanishBase)
        texts = &kDanish;
    else if (languageBase == kSwedishBase)
        texts = &kSwedish;
    return (*texts)[static_cast<std::size_t>(id)];
}

std::string UninstallItemCaption(const std::string& appName)
{
    return "Uninstall " + appName;
}

// Goes through the application's journal records and settles those marked as interrupted. Under
// the Keep policy a killed run is undone here, although FinishRunJournal would keep a failed run
// under the same policy.
void RecoverInterruptedRuns(const SetupRun& run)
{
    if (!InstallJournalEnabled())
        return;
    const int base = ChooseLanguageBase();
    for (const InstallRecord& record : FindInstalls(run.AppName)) {
        if (!record.interrupted)
            continue;
        // Unattended, a killed run is always undone: nobody chose to keep it.
        const bool undo = policy != UndoPolicy::Ask
            || personSaysUndo(FillMessage(UndoText(UndoMsg::UndoKilledRun, base), run.AppName, ""));
        const std::string what = "interrupted run into " + record.destination;
        if (!undo) {
            // The journal is told about the refusal too, not just the log.
            KeepInterruptedRun(record.journal);
            StageLog(kStage, what + ": kept");
        } else if (UndoInterruptedRun(record.journal)) {
            StageLog(kStage, what + ": undone");
        } else {
            StageLog(kStage, what + ": not wholly undone");
            reportIncomplete(base);
        }
    }
}

// Does nothing without an open journal. Otherwise each path either closes the run or undoes it.
void FinishRunJournal(const SetupRun& run)
{
    if (!RunJournalOpen())
        return;
    // A cancelled run counts as failed only once copying has begun. Cancelling earlier closes the
    // journal without a question.
    const bool failed = run.RunOutcome == SetupOutcome::InstallError
        || run.RunOutcome == SetupOutcome::TaskError
        || (run.RunOutcome == SetupOutcome::Cancelled && RunCopyBegan());
    if (!failed) {
        // True is passed for Success alone. An initialization or destination error also gets here,
        // but closes the run with false.
        CloseOpenRun(run.RunOutcome == SetupOutcome::Success);
        return;
    }
    const int base = ChooseLanguageBase();
    if (!wantsUndo(UndoText(UndoMsg::UndoFailedRun, base))) {
        CloseOpenRun(false);
        StageLog(kStage, "changes kept");
        return;
    }
    if (UndoOpenRun()) {
        StageLog(kStage, "changes undone");
    } else {
        StageLog(kStage, "changes not wholly undone");
        reportIncomplete(base);
    }
}
