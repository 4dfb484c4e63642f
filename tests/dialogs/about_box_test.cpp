/*
 * Checks the about box at three levels: the functions that turn version words, flag bits and byte
 * counts into text, the dialog run modally through its wrapper, and the bare window. The modal
 * tests register a callback before Execute, because Execute holds the test until the box closes;
 * the callback reads labels by object name and has to close the box itself. Expected values that
 * depend on the machine are computed with the same text functions that the first tests pin down.
 */
#include "dialogs/about_box.h"
#include "platform/system/system_info.h"
#include "tests/support/temp_drives.h"
#include "tests/support/when_modal.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(AboutBoxTexts, Versions)
{
    // Both functions split the same word but take its bytes in opposite order. 0x0616 has high
    // byte 6 and low byte 0x16 = 22, so it reads 22.6 for Windows and 6.22 for DOS.
    const struct {
        std::uint16_t word;
        const char* windows; // low byte major
        const char* dos; // high byte major
    } cases[] = {
        { 0x0A03, "3.10", "10.3" },
        { 0x0616, "22.6", "6.22" },
        { 0x0500, "0.5", "5.0" },
        { 0x0000, "0.0", "0.0" },
        { 0xFFFF, "255.255", "255.255" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WinVersionText(c.word), c.windows) << std::hex << c.word;
        EXPECT_EQ(DosVersionText(c.word), c.dos) << std::hex << c.word;
    }
}

TEST(AboutBoxTexts, ProcessorFlags)
{
    // With several processor bits set the lowest model wins, so 486 with 386 gives 386. The
    // coprocessor text depends on its own bit alone.
    const struct {
        std::uint32_t flags;
        const char* cpu;
        const char* coprocessor;
    } cases[] = {
        { 0, "", "Not Present" },
        { WF_PMODE | WF_ENHANCED | WF_80x87, "", "Present" }, // none of 2, 4, 8
        { WF_CPU486, "486", "Not Present" },
        { WF_CPU386, "386", "Not Present" },
        { WF_CPU286, "286", "Not Present" },
        { WF_CPU386 | WF_CPU286, "286", "Not Present" }, // the last test wins
        { WF_CPU486 | WF_CPU386 | WF_80x87, "386", "Present" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CpuText(c.flags), c.cpu) << std::hex << c.flags;
        EXPECT_EQ(CoprocessorText(c.flags), c.coprocessor) << std::hex << c.flags;
    }
}

TEST(AboutBoxTexts, AmountsBeyond32Bits)
{
    // The units are decimal and fractions are dropped: 64ull << 30 is 68719476736 bytes, and
    // dividing by 1000 leaves 68719476 KB. A negative disk figure is shown as zero.
    EXPECT_EQ(FreeMemoryText(64ull << 30), "68719476 KB");
    EXPECT_EQ(FreeMemoryText(999), "0 KB");
    EXPECT_EQ(FreeDiskText(5'000'000'000'000ll), "5000000 MB");
    EXPECT_EQ(FreeDiskText(2'999'999), "2 MB");
    EXPECT_EQ(FreeDiskText(-1), "0 MB");
    EXPECT_EQ(FreeResourcesText(87), "87%");
}

std::string Text(QWidget& box, const char* label)
{
    const auto* found = box.findChild<QLabel*>(label);
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_NE(found, nullptr) << label;
    return found ? found->text().toStdString() : std::string();
}

class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        about.ProductName = "Pictavine";
        about.Version = "Version 1.2";
        about.Copyright = "Written by Velmora Works";
        about.Comments = "Copyright 2026 Velmora Works";
    }

    TempDrives drives;
    TAboutBoxDlg about;
};

TEST_F(AboutBoxTest, ShowsTheTextsAndTheFactsOfThisMachine)
{
    drives.Map('C');
    drives.WriteRawMap(
        "[Registration]\nUser=Bartholomew Featherstonehaugh-Wimbledons\nCompany=Velmora Works\n");
    // Divided by 1000000 and cut, this gives the 123456 MB expected below.
    drives.SetSpace('C', 123'456'789'012ull, std::nullopt);
    // Without this flag the test would pass even if the callback, and the checks in it, had never
    // run.
    bool seen = false;
    WhenModal([&](QWidget& box) {
        seen = true;
        EXPECT_EQ(box.windowTitle().toStdString(), "About Pictavine");
        EXPECT_EQ(box.size(), QSize(298, 313));
        const QRect screen = box.screen()->geometry();
        EXPECT_LE((box.frameGeometry().center() - screen.center()).manhattanLength(), 2);
        EXPECT_EQ(Text(box, "ProductName"), "Pictavine");
        EXPECT_EQ(Text(box, "Version"), "Version 1.2");
        EXPECT_EQ(Text(box, "Copyright"), "Written by Velmora Works");
        EXPECT_EQ(Text(box, "Comments"), "Copyright 2026 Velmora Works");
        // 40 characters; the name buffer keeps 29.
        EXPECT_EQ(Text(box, "UserName"), "Bartholomew Featherstonehaugh");
        EXPECT_EQ(Text(box, "UserName").size(), 29u);
        EXPECT_EQ(Text(box, "CompanyName"), "Velmora Works");
        EXPECT_EQ(Text(box, "WinVersion"), "3.10");
        EXPECT_EQ(Text(box, "DosVersion"), DosVersionText(GetVersion() >> 16));
        EXPECT_EQ(Text(box, "Coprocessor"), CoprocessorText(GetWinFlags()));
        EXPECT_EQ(Text(box, "CPU"), CpuText(GetWinFlags()));
        EXPECT_EQ(Text(box, "FreeDisk"), "123456 MB");
        const std::string memory = Text(box, "FreeMemory");
        // At least one character must stand before the unit; on a text shorter than the unit,
        // size() - 3 would wrap round.
        ASSERT_GT(memory.size(), 3u);
        EXPECT_EQ(memory.substr(memory.size() - 3), " KB");
        // stoull stops at the space, so the unit does not disturb it.
        EXPECT_GT(std::stoull(memory), 0u);
        EXPECT_EQ(Text(box, "FreeResources").back(), '%');
        for (const char* caption : { "Label8", "Label1", "Label9" }) {
            const auto* label = box.findChild<QLabel*>(caption);
            ASSERT_NE(label, nullptr);
            EXPECT_TRUE(label->font().bold()) << caption;
        }
        auto* ok = box.findChild<QPushButton*>("Button1");
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->isDefault());
        ok->click();
    });
    // The button closes the box, which is not an OK ending.
    EXPECT_FALSE(about.Execute());
    EXPECT_TRUE(seen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(AboutBoxTest, NoDriveCShowsZeroAndNoRegistrationLeavesTheCompanyEmpty)
{
    DosNamespace::Instance().UnmapDrive('C');
    WhenModal([&](QWidget& box) {
        EXPECT_EQ(Text(box, "FreeDisk"), "0 MB");
        EXPECT_EQ(Text(box, "CompanyName"), "");
        // Closing the window without the button gives the same false result from Execute.
        box.close();
    });
    EXPECT_FALSE(about.Execute());
}

TEST(AboutBoxWindow, AMinimiseIsUndoneAndTheFrameMayClose)
{
    // Minimised, the modal box would leave its blocked owner alone on the screen.
    TAboutBox box;
    box.show();
    box.setWindowState(Qt::WindowMinimized);
    // Lets the window handle the queued state change before it is checked.
    QApplication::processEvents();
    EXPECT_FALSE(box.isMinimized());
    EXPECT_TRUE(box.isVisible());
    EXPECT_TRUE(box.close());
}

}
