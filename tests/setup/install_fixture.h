#pragma once
// A whole setup run in a temporary drive map: distribution disks on a removable A:, the
// destination on C:, the three windows of the program, and a scripted UI.

#include "platform/dos/dos_namespace.h"
#include "setup/run/messages.h"
#include "setup/run/setup_run.h"
#include "setup/view/backdrop.h"
#include "setup/view/destination_dialog.h"
#include "setup/view/progress_dialog.h"
#include "setup/view/qt_view.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_drives.h"
#include "tests/support/test_data.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace install_test {

namespace fs = std::filesystem;

// The demo set kept in the repository, beside the test data.
inline fs::path ExampleDisks()
{
    const fs::path disks = (TestDataDir() / ".." / ".." / "examples" / "disks").lexically_normal();
    if (!fs::is_directory(disks))
        throw std::runtime_error("the example disks are missing: " + disks.string());
    return disks;
}

class InstallRun : public ::testing::Test {
protected:
    void SetUp() override { drives.Map('C', DRIVE_FIXED); }

    void TearDown() override
    {
        windows.reset();
        progress.reset();
        dirSelect.reset();
        mainForm.reset();
    }

    // Disks made of files given as name -> bytes, one map a disk.
    void MakeDisks(const std::vector<std::map<std::string, std::string>>& contents)
    {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < contents.size(); ++i)
            names.push_back("DISK" + std::to_string(i + 1));
        drives.MapRemovableSet('A', names);
        for (std::size_t i = 0; i < contents.size(); ++i)
            for (const auto& [name, bytes] : contents[i]) {
                fs::path p = drives.Disk('A', i) / name;
                fs::create_directories(p.parent_path());
                std::ofstream(p, std::ios::binary) << bytes;
            }
        StartProgram();
    }

    // The demo set, copied so a test may change it.
    void UseExampleDisks()
    {
        drives.MapRemovableSet('A', { "DISK1", "DISK2" });
        for (std::size_t i = 0; i < 2; ++i)
            fs::copy(ExampleDisks() / ("DISK" + std::to_string(i + 1)), drives.Disk('A', i),
                fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        StartProgram();
    }

    // What the program's start does before the run: its path, the disk's root current,
    // the three windows and the message table.
    void StartProgram()
    {
        SetProgramPath("A:\\SETUP.EXE");
        ASSERT_TRUE(DosNamespace::Instance().SetCurrentDir("A:\\"));
        mainForm = std::make_unique<TfrmMain>(run);
        mainForm->SetAutoStart(false);
        dirSelect = std::make_unique<TfrmDirSelect>();
        progress = std::make_unique<TfrmProgress>();
        windows = std::make_unique<QtView>(mainForm.get(), dirSelect.get(), progress.get());
        mainForm->SetTitle(); // as the shown backdrop does: Appname, then the messages
    }

    // A fresh run over the same windows, for a table of whole runs in one test.
    void NewRun()
    {
        run = SetupRun();
        mainForm->SetTitle();
    }

    // The destination dialog answered with `dir` and OK, as a person typing it would.
    void ExpectDestination(const std::string& dir)
    {
        ui.ExpectModal([dir](QDialog& form) {
            auto& d = static_cast<TfrmDirSelect&>(form);
            d.FormShow();
            d.edtDestDir->SetText(dir);
            d.btnOKClick();
            return d.result() == mrOk ? mrOk : mrCancel;
        });
    }

    static std::string ReadHost(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Every file below `root`, relative, sorted.
    static std::vector<std::string> FilesBelow(const fs::path& root)
    {
        std::vector<std::string> files;
        if (!fs::exists(root))
            return files;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file())
                files.push_back(fs::relative(e.path(), root).generic_string());
        std::sort(files.begin(), files.end());
        return files;
    }

    std::string Prompt(const std::string& path, int disk) const
    {
        return FillMessage(run.MsgTable[Msg::InsertDisk], path, std::to_string(disk));
    }

    TempDrives drives;
    SetupRun run;
    ScriptedUi ui;
    std::unique_ptr<TfrmMain> mainForm;
    std::unique_ptr<TfrmDirSelect> dirSelect;
    std::unique_ptr<TfrmProgress> progress;
    // The view over the three windows, as the program wires it.
    std::unique_ptr<QtView> windows;
    SetupView& View() { return *windows; }
};

} // namespace install_test
