// The external task stage: start, wait, start failures and the disk check before each task.

#include "platform/tasks/win_exec.h"
#include "setup/stages/task_stage.h"
#include "setup/view/silent_view.h"
#include "tests/setup/stage_fixture.h"

#include <QElapsedTimer>
#include <sys/resource.h>

namespace install_test {
namespace {

// User plus system time of this process, with microseconds divided by 1e6 into seconds.
// RUSAGE_SELF leaves out child processes, so a difference between two calls shows what the waiting
// itself costs, not what the task uses.
double CpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class TaskRun : public StageRun {
protected:
    // A program on C: that writes its arguments, one a line, to `out`, after `delay`.
    fs::path Script(const std::string& relative, const fs::path& out, const char* delay = "0")
    {
        // The output file appears only after the sleep, so finding it filled shows that the delay
        // was waited out. The file is rewritten at each start, so it holds the arguments of the
        // last run only.
        const fs::path script = drives.Write('C', relative,
            "#!/bin/sh\nsleep " + std::string(delay) + "\nprintf '%s\\n' \"$@\" > '" + out.string()
                + "'\n");
        fs::permissions(script, fs::perms::owner_all, fs::perm_options::add);
        return script;
    }
    std::string SpawnFailed(unsigned code) const
    {
        // Text and code are joined by one blank: code 2 gives "External task spawn failed! Error:
        // 2".
        return run.MsgTable[Msg::TaskSpawnFailed] + " " + std::to_string(code);
    }
};

// Task 1 names a program that does not exist and task 2 a script that does. The boxes must come in
// this order: the first OK, the start failure, then entry 6 as the closing box. One failed start
// is enough to turn the outcome into TaskError, even though the second task ran.
TEST_F(TaskRun, StartFailureIsReportedTheNextTaskStillRunsAndTheRunEndsWithEntry6)
{
    const fs::path out = drives.Base() / "second.txt";
    // The 0.3 second delay makes the wait visible: without it the file could be there by the
    // closing box even if nobody had waited.
    Script("TOOLS/SECOND", out, "0.3");
    MakeSet(
        "SpawnTasks=True", "[Tasks]\r\n1=C:\\TOOLS\\MISSING.EXE\r\n2=C:\\TOOLS\\SECOND done\r\n");
    ExpectDestination("C:\\MYAPP");
    ui.ExpectBox(mrOk);
    ui.ExpectBox(mrOk, [this](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, SpawnFailed(kExecFileNotFound));
        EXPECT_EQ(box.text, "External task spawn failed! Error: 2");
        EXPECT_EQ(box.buttons, TMsgDlgButtons { TMsgDlgBtn::mbOK });
    });
    // The file is read while the closing box is up, not after StartSetup, since by then a task
    // nobody waited for could have finished too.
    ui.ExpectBox(mrCancel, [this, out](const MessageBoxRequest& box) {
        EXPECT_EQ(ReadHost(out), "done\n") << "the second task was waited for";
        EXPECT_EQ(box.text, Msg6());
        EXPECT_EQ(box.buttons, TMsgDlgButtons { TMsgDlgBtn::mbCancel });
    });
    StartSetup(run, View());
    EXPECT_EQ(run.RunOutcome, SetupOutcome::TaskError);
}

TEST_F(TaskRun, ExtraFileOnALaterDiskIsAskedForBeforeTheFirstTask)
{
    const fs::path out = drives.Base() / "ran.txt";
    Script("TOOLS/RUN", out);
    const std::string list = "[Options]\r\nSpawnTasks=True\r\n[FileList]\r\nAPP.EXE=\r\n"
                             "[Tasks]\r\n1=C:\\TOOLS\\RUN one\r\n2=C:\\TOOLS\\RUN two\r\n"
                             "[ExtraFiles]\r\n1=A:EXTRA.DAT\r\n";
    // Two disks: the list and APP.EXE on the first, EXTRA.DAT only on the second, so the disk
    // check cannot succeed until the disk is changed.
    MakeDisks({ { { "SETUP.LST", list }, { "APP.EXE", "MZ" } }, { { "EXTRA.DAT", "extra" } } });
    ExpectDestination("C:\\MYAPP");
    ui.ExpectBox(mrOk);
    ui.ExpectBox(mrOk, [&](const MessageBoxRequest& box) {
        EXPECT_EQ(box.text, Prompt("A:EXTRA.DAT", 2));
        EXPECT_FALSE(fs::exists(out)) << "no task before the disk is in";
        // Disks are counted from 0 here but from 1 in the prompt, so index 1 is the disk the
        // prompt calls 2. The change happens inside the box callback, before OK is returned, so
        // the next look at A: finds EXTRA.DAT.
        DosNamespace::Instance().InsertDisk('A', 1);
    });
    ui.ExpectBox(mrOk, [this](const MessageBoxRequest& box) { EXPECT_EQ(box.text, Msg7()); });
    StartSetup(run, View());
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Success);
    // Both tasks write to the same file and each start replaces it, so "two" alone means the
    // second task wrote last.
    EXPECT_EQ(ReadHost(out), "two\n");
}

TEST_F(TaskRun, IgnoreAtTheDiskPromptRunsNoTaskAndEndsWithEntry6)
{
    const fs::path out = drives.Base() / "ran.txt";
    Script("TOOLS/RUN", out);
    MakeSet("SpawnTasks=True", "[Tasks]\r\n1=C:\\TOOLS\\RUN\r\n[ExtraFiles]\r\n1=A:EXTRA.DAT\r\n");
    ExpectDestination("C:\\MYAPP");
    ui.ExpectBox(mrOk);
    // Ignore does not skip just the missing file: the task is not started and the run closes with
    // entry 6.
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
    UiService* previous = SetUiService(&silent);
    StartSetup(run, silent);
    SetUiService(previous);
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Success) << log.str();
    EXPECT_EQ(ReadHost(out), "go\n");
    // The missing-file prompt contains "not found", and the silent view logs the boxes it answers,
    // so the absence of these words shows that no disk was asked for.
    EXPECT_EQ(log.str().find("not found"), std::string::npos) << log.str();
}

TEST_F(TaskRun, QuotedPathWithBlanksAndASemicolonRunsExactlyThatProgram)
{
    const fs::path out = drives.Base() / "args.txt";
    Script("MY TOOLS/SHOW ARGS", out);
    MakeSet("SpawnTasks=True",
        "[Tasks]\r\n1=\"C:\\MY TOOLS\\SHOW ARGS\" \"a b;touch PWNED\" %I\\APP.EXE ;id\r\n");
    ExpectRun("C:\\MYAPP", { Msg7() });
    StartSetup(run, View());
    EXPECT_EQ(run.RunOutcome, SetupOutcome::Success);
    // Three lines mean three arguments: the quoted one without its quotes, the translated path,
    // and ;id unchanged.
    EXPECT_EQ(ReadHost(out),
        "a b;touch PWNED\n" + (drives.Host('C') / "MYAPP" / "APP.EXE").string() + "\n;id\n");
    EXPECT_FALSE(fs::exists(drives.Host('C') / "PWNED"));
    EXPECT_FALSE(fs::exists(drives.Host('A') / "PWNED"));
}

TEST_F(TaskRun, WaitForATwoSecondTaskUsesAlmostNoProcessorTime)
{
    MakeSet("", "");
    // The run's fields are set directly and RunTasks is called alone, so the times below cover the
    // task stage and not a whole setup.
    run.SpawnTasks = true;
    run.TaskList = { "sleep 2" };
    QElapsedTimer clock;
    clock.start();
    const double before = CpuSeconds();
    EXPECT_TRUE(RunTasks(run, View()));
    const double cpu = CpuSeconds() - before;
    // 1900 ms instead of 2000 leaves a little room for timer differences, yet still fails if the
    // stage returns without waiting.
    EXPECT_GE(clock.elapsed(), 1900);
    // A loop that polled without sleeping would use close to two seconds here, far above 0.1.
    EXPECT_LT(cpu, 0.1);
    EXPECT_FALSE(TaskRunning(32)) << "no task is left behind";
}

TEST_F(TaskRun, NoTasksOrSpawnTasksOffRunsNothing)
{
    MakeSet("", "");
    // Neither the program nor the extra file exists, so a stage that went on despite SpawnTasks
    // being off would run into a failure.
    run.TaskList = { "C:\\NOWHERE\\X.EXE" };
    run.ExtraFileList = { "A:MISSING.DAT" };
    EXPECT_TRUE(RunTasks(run, View())); // SpawnTasks off: no box, no disk check
    run.SpawnTasks = true;
    // ExtraFileList still names the missing file, so this also shows that without tasks no disk is
    // asked for.
    run.TaskList.clear();
    EXPECT_TRUE(RunTasks(run, View()));
}

} // namespace
} // namespace install_test
