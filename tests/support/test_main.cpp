#include "platform/ui/style.h"
#include "tests/support/temp_folder.h"

#include <QApplication>
#include <gtest/gtest.h>

// Every suite runs with a real QApplication on Qt's offscreen platform, so widgets and
// painting work without a display. The XDG folders point into a temporary folder for the
// whole run, so the default C: drive a test falls back to never lands in the real home.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const TempFolder home("home");
    qputenv("XDG_DATA_HOME", (home / "data").c_str());
    qputenv("XDG_CONFIG_HOME", (home / "config").c_str());
    qunsetenv("VELMORA_DRIVE_MAP");
    QApplication app(argc, argv);
    // The programs' own style (TApplication installs it), so the tests draw what they draw.
    InstallStyle();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
