#pragma once
// A distribution disk in A: (started as A:\SETUP.EXE, A:\ current) and a C: with WINDOWS,
// over a temporary drive map, and a fresh run state for each test.

#include "platform/dos/dos_namespace.h"
#include "setup/run/setup_run.h"
#include "tests/support/temp_drives.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>

class SetupFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        drives.Map('C', DRIVE_FIXED);
        drives.MapRemovableSet('A', { "DISK1", "DISK2" });
        StartFrom("A:\\");
        SetProgramPath("A:\\SETUP.EXE");
    }
    void TearDown() override { SetProgramPath(std::string()); }

    static void StartFrom(const std::string& dir)
    {
        DosNamespace& dos = DosNamespace::Instance();
        ASSERT_TRUE(dos.SetCurrentDir(dir)) << dir;
        ASSERT_TRUE(dos.SetCurrentDrive(dir[0]));
    }
    void WriteSetupList(const std::string& text) { drives.Write('A', "SETUP.LST", text); }
    void WriteWinIni(const std::string& text) { drives.Write('C', "WINDOWS/WIN.INI", text); }

    TempDrives drives;
    SetupRun run;
};
