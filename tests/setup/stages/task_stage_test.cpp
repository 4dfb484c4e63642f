// The external task stage: start, wait, start failures and the disk check before each task.

#include "platform/tasks/win_exec.h"
#include "setup/run/command_line.h"
#include "setup/run/stage_log.h"
#include "setup/stages/task_stage.h"
#include "setup/view/silent_view.h"
#include "tests/setup/stage_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <csignal>
#include <fstream>
#include <functional>
#include <sys/resource.h>

namespace install_test {
namespace {

// User plus system time of this process, with the microseconds scaled by 1e6. RUSAGE_SELF leaves
// child processes out, so the time a started task burns is not in it; only the difference of two
// calls means anything to a test.
double CpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The tasks here are small shell scripts put on the C: drive under a DOS path. Each leaves its
// arguments in a host file, so a test tells from that file's presence and content whether the task
// ran, with what, and whether it had ended.
class TaskRun : public StageRun {
protected:
    // A program on C: that writes its arguments, one a line, to `out`, after `delay`.
    fs::path Script(const std::string& relative, const fs::path& out, const char* delay = "0")
    {
        // The redirection opens the file only after the sleep, so until then a started task has
        // left nothing behind. It also truncates: of two tasks with the same `out`, the one that
        // writes last is the one read back.
        const fs::path script = drives.Write('C', relative,
            "#!/bin/sh\nsleep " + std::string(delay) + "\nprintf '%s\\n' \"$@\" > '" + out.string()
                + "'\n");
        fs::permissions(script, fs::perms::owner_all, fs::perm_options::add);
        return script;
    }
    // The table's text, a blank and the code in decimal: code 2 gives "External task spawn failed!
    // Error: 2".
    std::string SpawnFailed(unsigned code) const
    {
        return run.MsgTable[Msg::TaskSpawnFailed] + " " + std::to_string(code);
    }
};

TEST_F(TaskRun, StartFailureIsReportedTheNextTaskStillRunsAndTheInstallStands)
{
    const fs::path out = drives.Base() / "second.txt";
    // The 0.3 seconds make the wait visible. A run that went straight on would bring up the
    // closing box before the file exists, and the read in that box's handler would fail.
    Script("TOOLS/SECOND", out, "0.3");
    MakeSet(
        "SpawnTasks=True", "[Tasks]\r\n1=C:\\TOOLS\\MISSING.EXE\r\n2=C:\\TOOLS\\SECOND done\r\n");
    ExpectDestination("C:\\MYAPP");
    ui.ExpectBox(mrOk);
    ui.ExpectBox(mrOk, [this](const MessageBoxRequest& box) {
        // The text is checked twice: once built from the message table and the constant, once as a
        // literal, so that a change in either of the first two is noticed too.
        EXPECT_EQ(box.text, SpawnFailed(kExecFileNotFound));
        EXPECT_EQ(box.text, "External task spawn failed! Error: 2");
        EXPECT_EQ(box.buttons, TMsgDlgButtons { TMsgDlgBtn::mbOK });
    });
    ui.ExpectBox(mrOk, [this, out](const MessageBoxRequest& box) {
        EXPECT_EQ(ReadHost(out), "done\n") << "the second task was waited for";
        EXPECT_EQ(box.text, Msg7());
        EXPECT_EQ(box.buttons, TMsgDlgButtons { TMsgDlgBtn::mbOK });
    });
    StartSetup(run, View());
    // Installed, files kept; the status says a task did not start.
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Success);
    EXPECT_TRUE(fs::exists(drives.Host('C') / "MYAPP" / "APP.EXE"));
    EXPECT_EQ(ExitStatus(run), kExitTaskNotStarted);
}

TEST_F(TaskRun, ExtraFileOnALaterDiskIsAskedForBeforeTheFirstTask)
{
    const fs::path out = drives.Base() / "ran.txt";
    Script("TOOLS/RUN", out);
    // EXTRA.DAT is on the second disk only, while the run begins with the first in A:. The check
    // before the first task therefore cannot find it and has to ask.
    const std::string list = "[Options]\r\nSpawnTasks=True\r\n[FileList]\r\nAPP.EXE=\r\n"
                             "[Tasks]\r\n1=C:\\TOOLS\\RUN one\r\n2=C:\\TOOLS\\RUN two\r\n"
                             "[ExtraFiles]\r\n1=A:EXTRA.DAT\r\n";
    MakeDisks({ { { "SETUP.LST", list }, { "APP.EXE", "MZ" } }, { { "EXTRA.DAT", "extra" } } });
    ExpectDestination("C:\\MYAPP");
    ui.ExpectBox(mrOk);
    ui.ExpectBox(mrOk, [&](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, Prompt("A:EXTRA.DAT", 2));
        EXPECT_FALSE(fs::exists(out)) << "no task before the disk is in";
        // The disk index counts from 0, so 1 is what the prompt calls disk 2. It goes in before
        // the box returns OK, so the search that follows the answer finds the file.
        DosNamespace::Instance().InsertDisk('A', 1);
    });
    ui.ExpectBox(mrOk, [this](const MessageBoxRequest& box) { EXPECT_EQ(box.text, Msg7()); });
    StartSetup(run, View());
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Success);
    // Both tasks write to the same file, so "two" alone is left when the second one ended last.
    EXPECT_EQ(ReadHost(out), "two\n");
}

TEST_F(TaskRun, IgnoreAtTheDiskPromptRunsNoTaskAndEndsWithEntry6)
{
    const fs::path out = drives.Base() / "ran.txt";
    Script("TOOLS/RUN", out);
    MakeSet("SpawnTasks=True", "[Tasks]\r\n1=C:\\TOOLS\\RUN\r\n[ExtraFiles]\r\n1=A:EXTRA.DAT\r\n");
    ExpectDestination("C:\\MYAPP");
    ui.ExpectBox(mrOk);
    // Ignore does not skip the check and go on to the task: the stage ends there, and the closing
    // box shows entry 6 in place of entry 7.
    ui.ExpectBox(mrIgnore);
    ui.ExpectBox(mrCancel, [this](const MessageBoxRequest& box) { EXPECT_EQ(box.text, Msg6()); });
    StartSetup(run, View());
    EXPECT_EQ(run.RunOutcome, SetupOutcome::TaskError);
    EXPECT_FALSE(fs::exists(out));
}

// An empty [ExtraFiles] value names no file: the task runs with no disk prompt, unattended
// too (an empty name was asked for without end).
TEST_F(TaskRun, EmptyExtraFileValueIsNoEntry)
{
    const fs::path out = drives.Base() / "ran.txt";
    Script("TOOLS/RUN", out);
    MakeSet("SpawnTasks=True", "[Tasks]\r\n1=C:\\TOOLS\\RUN go\r\n[ExtraFiles]\r\n1=\r\n");
    std::ostringstream log;
    SilentView silent(log, std::string("C:\\MYAPP"));
    // The silent view plays two parts: it is the view handed to StartSetup and the service that
    // answers message boxes. The former service goes back before `silent` leaves scope, or the
    // global pointer would outlive it.
    UiService* previous = SetUiService(&silent);
    StartSetup(run, silent);
    SetUiService(previous);
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Success) << log.str();
    EXPECT_EQ(ReadHost(out), "go\n");
    // The disk prompt's text contains "not found" and the silent view logs the boxes it answers,
    // so its absence shows that no disk was asked for.
    EXPECT_EQ(log.str().find("not found"), std::string::npos) << log.str();
}

// An unattended run shows a text to nobody: it starts the viewer and goes on without waiting
// for someone to close it.
TEST_F(TaskRun, UnattendedRunDoesNotWaitForATextViewer)
{
    const fs::path bin = drives.Base() / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "xmessage") << "#!/bin/sh\nexec /bin/sleep 30\n";
    fs::permissions(bin / "xmessage", fs::perms::owner_all, fs::perm_options::add);
    std::ofstream(bin / "xdg-mime") << "#!/bin/sh\nexit 1\n";
    fs::permissions(bin / "xdg-mime", fs::perms::owner_all, fs::perm_options::add);
    // Copied into a string before setenv, which may invalidate the pointer getenv gave; a null
    // pointer must not reach the string constructor either.
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", bin.c_str(), 1);
    MakeSet("SpawnTasks=True", "[Tasks]\r\n1=NOTEPAD.EXE %I\\APP.EXE\r\n");
    std::ostringstream log;
    SilentView silent(log, std::string("C:\\MYAPP"));
    UiService* previous = SetUiService(&silent);
    SetStageLog(&log);
    QElapsedTimer clock;
    clock.start();
    StartSetup(run, silent);
    const qint64 elapsed = clock.elapsed();
    SetStageLog(nullptr);
    SetUiService(previous);
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Success) << log.str();
    EXPECT_EQ(ExitStatus(run), 0);
    // Ten seconds lie well above what the run itself takes and well below the viewer's 30, so only
    // a wait for the viewer can exceed them.
    EXPECT_LT(elapsed, 10000) << "the run waited for the viewer";
    EXPECT_NE(log.str().find("not waited for"), std::string::npos) << log.str();
    TASKENTRY entry;
    entry.dwSize = kTaskEntrySize;
    // The viewer is still asleep here. It is ended and waited for, so that it does not turn up in
    // the task list of a later test.
    if (TaskFirst(&entry)) {
        if (const auto pid = TaskProcessId(entry.hInst))
            ::kill(*pid, SIGTERM);
        WaitForTaskEnd(entry.hInst);
    }
}

TEST_F(TaskRun, QuotedPathWithBlanksAndASemicolonRunsExactlyThatProgram)
{
    const fs::path out = drives.Base() / "args.txt";
    Script("MY TOOLS/SHOW ARGS", out);
    // Three arguments are expected: the quotes keep "a b;touch PWNED" together, %I\APP.EXE becomes
    // the installed file's host path, and ;id stays plain text. A shell in between would have
    // split at the semicolons and run touch.
    MakeSet("SpawnTasks=True",
        "[Tasks]\r\n1=\"C:\\MY TOOLS\\SHOW ARGS\" \"a b;touch PWNED\" %I\\APP.EXE ;id\r\n");
    ExpectRun("C:\\MYAPP", { Msg7() });
    StartSetup(run, View());
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Success);
    EXPECT_EQ(ReadHost(out),
        "a b;touch PWNED\n" + (drives.Host('C') / "MYAPP" / "APP.EXE").string() + "\n;id\n");
    EXPECT_FALSE(fs::exists(drives.Host('C') / "PWNED"));
    EXPECT_FALSE(fs::exists(drives.Host('A') / "PWNED"));
}

TEST_F(TaskRun, WaitForATwoSecondTaskUsesAlmostNoProcessorTime)
{
    // The set only gives the run its disks; the task list is filled by hand and RunTasks called
    // directly, so the measurement holds the wait and no copying.
    MakeSet("", "");
    run.SpawnTasks = true;
    run.TaskList = { "sleep 2" };
    QElapsedTimer clock;
    clock.start();
    const double before = CpuSeconds();
    EXPECT_TRUE(RunTasks(run, View()));
    const double cpu = CpuSeconds() - before;
    // The lower bound proves that the wait took place, with 100 ms of slack for the clocks.
    // Polling without a pause would use nearly two seconds of processor time, far above the 0.1
    // allowed.
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_LT(cpu, 0.1);
    EXPECT_FALSE(TaskRunning(32)) << "no task is left behind";
}

// While a task runs a person can end the install from setup's windows: the progress dialog's
// close box (or Alt+F4), Alt+F4 on the backdrop, Esc. Each asks first; No waits on.
TEST_F(TaskRun, APersonCanAbandonTheInstallWhileATaskRuns)
{
    MakeSet("SpawnTasks=True", "[Tasks]\r\n1=sleep 30\r\n");
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    const std::vector<std::pair<const char*, std::function<void()>>> closes = {
        { "the progress dialog's close box", [this] { progress->close(); } },
        { "Alt+F4 on the backdrop", [this] { mainForm->close(); } },
        { "Esc in the progress dialog",
            [this, &esc] { QCoreApplication::sendEvent(progress.get(), &esc); } },
    };
    bool closeBox = false;
    std::size_t next = 0;
    // The timer fires only while events are processed, that is, during the wait for the task. The
    // chain is: the first box arms the first close, each No arms the next one, and the final Yes
    // arms none.
    const auto closeNext = [&] {
        QTimer::singleShot(100, [&] {
            closeBox = progress->windowFlags().testFlag(Qt::WindowCloseButtonHint);
            // The index moves on before the action runs, because the action brings up the question
            // whose handler arms the timer for the next entry.
            closes[next++].second();
        });
    };
    ExpectDestination("C:\\MYAPP");
    ui.ExpectBox(mrOk, [&](const MessageBoxRequest&) { closeNext(); });
    for (std::size_t i = 0; i < closes.size(); ++i) {
        const bool last = i + 1 == closes.size();
        // `i` and `last` are captured by value: the handlers run inside StartSetup, long after
        // this loop has ended.
        ui.ExpectBox(last ? mrYes : mrNo, [&, i, last](const MessageBoxRequest& box) {
            SCOPED_TRACE(closes[i].first);
            EXPECT_EQ(box.text, "Are you sure you want to abandon the install?");
            EXPECT_EQ(box.buttons, (TMsgDlgButtons { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo }));
            EXPECT_TRUE(closeBox);
            if (!last)
                closeNext();
        });
    }
    QElapsedTimer clock;
    clock.start();
    StartSetup(run, View());
    // The task sleeps for 30 seconds, so returning within 20 means that Yes ended the wait.
    EXPECT_LT(clock.elapsed(), 20000) << "the run did not wait for the task";
    // No closing box after the person's own answer; the run ends as cancelled.
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Cancelled);
    EXPECT_EQ(ExitStatus(run), 10);
    // The close box belongs to the wait for a task: it was there at each question and is gone once
    // the run has ended.
    EXPECT_FALSE(progress->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(mainForm->isVisible() || !mainForm->OnCloseRequest);
    // The task is the person's to close: it runs on.
    TASKENTRY entry;
    entry.dwSize = kTaskEntrySize;
    ASSERT_TRUE(TaskFirst(&entry));
    if (const auto pid = TaskProcessId(entry.hInst))
        ::kill(*pid, SIGTERM);
    WaitForTaskEnd(entry.hInst);
}

TEST_F(TaskRun, NoTasksOrSpawnTasksOffRunsNothing)
{
    MakeSet("", "");
    // Neither the program nor the extra file exists, so an attempt to start the one or look for
    // the other would bring up a box, and none is scripted.
    run.TaskList = { "C:\\NOWHERE\\X.EXE" };
    run.ExtraFileList = { "A:MISSING.DAT" };
    EXPECT_TRUE(RunTasks(run, View())); // SpawnTasks off: no box, no disk check
    run.SpawnTasks = true;
    // The extra file is still listed: with no task to start, the disk check is skipped even though
    // SpawnTasks is on.
    run.TaskList.clear();
    EXPECT_TRUE(RunTasks(run, View()));
}

} // namespace
} // namespace install_test
