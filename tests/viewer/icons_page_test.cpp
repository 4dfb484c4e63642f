/*
 * Checks loading, counting and saving icons, first through the icons page of a real main window,
 * then through RunIconsCommand. The page tests replace the extractor of TIconListBox with a table
 * of counts and one drawn icon, and answer file dialogs, message boxes and help windows from
 * ScriptedUi. Those answers have to be queued before the handler that asks for them is called.
 * Files live on a temporary C: drive, so a test can write through a DOS path and read the same
 * file back through its host path. The command tests keep the real extractor and real icon data.
 */
#include "controls/icon_list_box.h"
#include "platform/dos/dos_namespace.h"
#include "platform/icons/extract_icon.h"
#include "platform/pictures/bitmap.h"
#include "platform/pictures/icon.h"
#include "platform/pictures/icon_directory.h"
#include "platform/widgets/panel.h"
#include "tests/fixtures/icon_fixtures.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_drives.h"
#include "tests/support/test_data.h"
#include "viewer/icons_command.h"
#include "viewer/icons_page.h"
#include "viewer/main_window.h"

#include <QImage>
#include <QPushButton>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Pairs of label and pattern between bars. Filter indexes count the pairs from 1, so index 1 is
// the EXE pair.
constexpr const char* kOpenFilter = "EXE files|*.EXE|DLL files|*.DLL|ICL files|*.ICL|ICO "
                                    "files|*.ICO|NIL files|*.NIL|VBX files|*.VBX|All files|*.*";

// Red, with a transparent 8 x 8 corner at the top left.
std::unique_ptr<TIcon> MakeIcon()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(qRgb(255, 0, 0));
    // The tests read pixel (2, 2) inside this corner and (20, 20) outside it to tell transparency
    // from colour.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, qRgba(0, 0, 0, 0));
    auto icon = std::make_unique<TIcon>();
    icon->Assign(image);
    return icon;
}

// A file that cannot be opened gives an empty vector, so a save that wrote nothing shows up as a
// failed size or content check.
std::vector<std::uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Low byte first: the bytes 20 01 in hex give 0x0120. at() throws past the end, so a short file
// fails the test instead of reading stray memory.
unsigned Le16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b.at(at) | (b.at(at + 1) << 8);
}

// Two 16-bit halves, the low one first: 16 00 00 00 in hex gives 22.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return Le16(b, at) | (std::uint32_t(Le16(b, at + 2)) << 16);
}

// Builds the main window over a temporary drive and a replaced extractor. The window is declared
// last and also released first in TearDown, so the drive and the script are still there while it
// closes.
class IconsPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        drives.Map('C');
        // The files only have to exist; their single byte is never read as icons, because the
        // replaced extractor answers from `counts`.
        for (const char* name : { "ICONS/MORICONS.DLL", "ICONS/EMPTY.EXE" })
            drives.Write('C', name, "x");
        fs::create_directories(drives.Host('C') / "OUT");
        DosNamespace::Instance().SetCurrentDir("C:\\");
        // Keyed by the full DOS path in upper case. EMPTY.EXE exists but holds no icons, which is
        // a different case from a file that is missing.
        counts = { { "C:\\ICONS\\MORICONS.DLL", 25 }, { "C:\\ICONS\\EMPTY.EXE", 0 } };
        // The first function counts its calls and gives 0 for a name not in the table; the second
        // returns the same drawn icon for any file and index.
        TIconListBox::Extractor() = { [this](const std::string& name) {
                                         ++countCalls;
                                         const auto it = counts.find(name);
                                         return it == counts.end() ? 0 : it->second;
                                     },
            [](const std::string&, int) { return MakeIcon(); } };
        // Built last, so the window starts with the drive, the current directory and the extractor
        // already in place.
        form = std::make_unique<Tmain>();
    }
    void TearDown() override
    {
        // The window goes before the extractor is put back, since its list box may use it until
        // then. The reset matters for later tests too: the replaced functions are shared and point
        // into this fixture.
        form.reset();
        TIconListBox::ResetExtractor();
    }

    // Queues the dialog's answer, then presses Load; nullopt stands for a cancelled dialog.
    void Load(std::optional<std::string> answer)
    {
        ui.ExpectFile(std::move(answer));
        form->iconspage->loadicoClick();
    }
    std::string Status() const { return form->iconspage->Control<TPanel>("iconpanel")->Caption(); }
    // Both save buttons must agree, so the check for that sits here and one of them answers for
    // the pair.
    bool SaveButtons() const
    {
        EXPECT_EQ(form->iconspage->Control<QPushButton>("saveico")->isEnabled(),
            form->iconspage->Control<QPushButton>("savebmp")->isEnabled());
        return form->iconspage->Control<QPushButton>("saveico")->isEnabled();
    }
    void ExpectMessage(const std::string& text)
    {
        // The text is captured by value, because the box comes up only after this function has
        // returned and its argument may be gone.
        ui.ExpectBox(mrOk, [text](const MessageBoxRequest& box) { EXPECT_EQ(box.text, text); });
    }
    // The host path of a file the page knows as C:\OUT\name.
    fs::path Out(const std::string& name) const { return drives.Host('C') / "OUT" / name; }

    TempDrives drives;
    ScriptedUi ui;
    std::map<std::string, int> counts;
    int countCalls = 0;
    std::unique_ptr<Tmain> form;
};

TEST_F(IconsPageTest, StartsWithTheHintAndNoSaving)
{
    EXPECT_EQ(Status(), "Click on Load file button");
    EXPECT_FALSE(SaveButtons());
    EXPECT_TRUE(form->iconspage->Control<QPushButton>("loadico")->isEnabled());
    EXPECT_EQ(
        form->iconspage->Control<TIconListBox>("iconlistbox")->geometry(), QRect(18, 66, 458, 246));
    // -1 means that nothing is selected before a file is loaded.
    EXPECT_EQ(form->iconspage->Control<TIconListBox>("iconlistbox")->ItemIndex(), -1);
    EXPECT_EQ(
        form->iconspage->Control<QPushButton>("loadico")->geometry(), QRect(487, 64, 121, 49));
    EXPECT_EQ(
        form->iconspage->Control<QPushButton>("helpicon")->geometry(), QRect(487, 256, 121, 49));
}

TEST_F(IconsPageTest, LoadShowsTheCountAndEnablesSavingAgainWithoutReloading)
{
    ui.ExpectFile("C:\\ICONS\\MORICONS.DLL", [](const FileDialogRequest& r) {
        EXPECT_FALSE(r.save);
        EXPECT_EQ(r.filter, kOpenFilter);
        EXPECT_EQ(r.filterIndex, 1);
    });
    form->iconspage->loadicoClick();
    // Only the file name is shown, without the directory it was chosen from.
    EXPECT_EQ(Status(), "25 icon(s) have been found in MORICONS.DLL");
    EXPECT_EQ(form->iconspage->Control<TIconListBox>("iconlistbox")->ItemIndex(), 0);
    EXPECT_TRUE(SaveButtons());

    Load("C:\\ICONS\\MORICONS.DLL");
    // The second load of the same path must not ask the extractor again, so the count stays at the
    // one call of the first load.
    EXPECT_EQ(countCalls, 1) << "the same file is not loaded again";
    EXPECT_EQ(Status(), "25 icon(s) have been found in MORICONS.DLL");

    // Cancelling keeps the list and sets the status from it.
    Load(std::nullopt);
    EXPECT_EQ(Status(), "25 icon(s) have been found in MORICONS.DLL");
    EXPECT_TRUE(SaveButtons());
}

TEST_F(IconsPageTest, NoIconsDisablesSaving)
{
    // Cancelling the first dialog still replaces the opening hint, because the status is set from
    // the list, which is empty.
    Load(std::nullopt);
    EXPECT_EQ(Status(), "No icons have been found");
    EXPECT_FALSE(SaveButtons());

    // Loaded first so that the buttons are enabled, and EMPTY.EXE really has to switch them off.
    Load("C:\\ICONS\\MORICONS.DLL");
    Load("C:\\ICONS\\EMPTY.EXE");
    EXPECT_EQ(Status(), "No icons have been found");
    EXPECT_FALSE(SaveButtons());
    EXPECT_TRUE(form->iconspage->Control<TIconListBox>("iconlistbox")->isEnabled());

    // Neither on the drive nor in the table. The status is the same as for an empty file, but here
    // the list box itself is disabled.
    Load("C:\\ICONS\\GONE.DLL");
    EXPECT_EQ(Status(), "No icons have been found");
    EXPECT_FALSE(SaveButtons());
    EXPECT_FALSE(form->iconspage->Control<TIconListBox>("iconlistbox")->isEnabled());

    // A good file after a missing one must bring back both the list box and the buttons.
    Load("C:\\ICONS\\MORICONS.DLL");
    EXPECT_TRUE(form->iconspage->Control<TIconListBox>("iconlistbox")->isEnabled());
    EXPECT_TRUE(SaveButtons());
}

TEST_F(IconsPageTest, SavedIcoIsOne32By32SixteenColourImageWithMask)
{
    Load("C:\\ICONS\\MORICONS.DLL");
    // Lower case names are the same files: face.ico saves.
    ui.ExpectFile("C:\\OUT\\face.ico", [](const FileDialogRequest& r) {
        EXPECT_TRUE(r.save);
        EXPECT_EQ(r.fileName, "*.ICO");
        EXPECT_EQ(r.defaultExt, "ICO");
    });
    ExpectMessage("This icon has been saved as face.ico");
    form->iconspage->saveicoClick();

    const auto bytes = ReadBytes(Out("face.ico"));
    // Six bytes of header and one directory entry of 16 make 22, which covers the reads up to the
    // image offset.
    ASSERT_GE(bytes.size(), 22u);
    EXPECT_EQ(Le16(bytes, 0), 0u);
    EXPECT_EQ(Le16(bytes, 2), 1u) << "an icon file";
    EXPECT_EQ(Le16(bytes, 4), 1u) << "one image";
    EXPECT_EQ(bytes[6], 32);
    EXPECT_EQ(bytes[7], 32);
    EXPECT_EQ(bytes[8], 16) << "16 colours";
    // The directory entry starts at byte 6; the image size is 8 bytes into it, the image offset
    // 12.
    const std::uint32_t size = Le32(bytes, 14);
    const std::uint32_t offset = Le32(bytes, 18);
    // The only image runs exactly to the end of the file, with nothing after it. The sum below
    // gives 40 + 64 + 512 + 128 = 744 bytes for it.
    ASSERT_EQ(offset + size, bytes.size());
    EXPECT_EQ(Le32(bytes, offset + 8), 64u) << "height doubled for the mask";
    EXPECT_EQ(Le16(bytes, offset + 14), 4u);
    // Header, 16 palette entries, 4-bit colour rows, 1-bit mask rows (each 4 bytes wide).
    EXPECT_EQ(size, 40u + 16 * 4 + 32 * 16 + 32 * 4);

    TIcon back;
    // Saved as face.ico and read back in upper case, so this also shows that DOS names find the
    // file whatever their case.
    back.LoadFromFile("C:\\OUT\\FACE.ICO");
    EXPECT_EQ(back.Width(), 32);
    EXPECT_EQ(qAlpha(back.Image().pixel(2, 2)), 0) << "the mask kept the transparent corner";
    EXPECT_EQ(back.Image().pixel(20, 20), qRgb(255, 0, 0));
}

TEST_F(IconsPageTest, SavedBmpIsTheIconOnWhite)
{
    Load("C:\\ICONS\\MORICONS.DLL");
    ui.ExpectFile(
        "C:\\OUT\\face.bmp", [](const FileDialogRequest& r) { EXPECT_EQ(r.fileName, "*.BMP"); });
    ExpectMessage("This icon has been saved as BMP file face.bmp");
    form->iconspage->savebmpClick();

    TBitmap back;
    back.LoadFromFile("C:\\OUT\\FACE.BMP");
    EXPECT_EQ(back.Width(), 32);
    EXPECT_EQ(back.Height(), 32);
    // The corner that was transparent in the icon comes out white in the BMP.
    EXPECT_EQ(back.Image().pixel(2, 2), qRgb(255, 255, 255));
    EXPECT_EQ(back.Image().pixel(20, 20), qRgb(255, 0, 0));
}

TEST_F(IconsPageTest, NameWithoutExtensionGetsTheDefaultOtherExtensionsSaveNothing)
{
    Load("C:\\ICONS\\MORICONS.DLL");
    // No extension is given, so the command's own one is added: SMILE becomes SMILE.ICO here and
    // SMILE.BMP for the other button.
    ui.ExpectFile("C:\\OUT\\SMILE");
    ExpectMessage("This icon has been saved as SMILE.ICO");
    form->iconspage->saveicoClick();
    EXPECT_TRUE(fs::exists(Out("SMILE.ICO")));

    ui.ExpectFile("C:\\OUT\\SMILE");
    ExpectMessage("This icon has been saved as BMP file SMILE.BMP");
    form->iconspage->savebmpClick();
    EXPECT_TRUE(fs::exists(Out("SMILE.BMP")));

    // No box is expected: the scripted UI fails on one.
    ui.ExpectFile("C:\\OUT\\FACE.PNG");
    // The chosen file type is left as it was, so a .PNG name does not match the ICO command and is
    // dropped without a message. The BMP command treats a .ICO name the same way.
    form->iconspage->saveicoClick();
    ui.ExpectFile("C:\\OUT\\FACE.ICO");
    form->iconspage->savebmpClick();
    ui.ExpectFile(std::nullopt);
    form->iconspage->saveicoClick();
    // A silent save would raise no box either, so the disk is checked as well.
    EXPECT_FALSE(fs::exists(Out("FACE.PNG")));
    EXPECT_FALSE(fs::exists(Out("FACE.ICO")));
}

TEST_F(IconsPageTest, EitherSaveDialogOffersPngWithTransparency)
{
    Load("C:\\ICONS\\MORICONS.DLL");
    ui.ExpectFile("C:\\OUT\\FACE", [](const FileDialogRequest& r) {
        EXPECT_EQ(r.filter, "ICO files|*.ICO|Icon file, all images (ico)|*.ICO|PNG files|*.PNG");
        // The dialog opens on the first type. Writing 3 through the pointer plays a user who picks
        // the PNG pair, and FACE then gets .PNG.
        EXPECT_EQ(r.filterIndex, 1);
        *r.chosenFilterIndex = 3;
    });
    ExpectMessage("This icon has been saved as PNG file FACE.PNG");
    form->iconspage->saveicoClick();
    const QImage png(QString::fromStdString(Out("FACE.PNG").string()));
    ASSERT_EQ(png.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(png.pixel(2, 2)), 0) << "the transparent corner";
    EXPECT_EQ(png.pixel(20, 20), qRgb(255, 0, 0));

    // The BMP command starts on its own type again; under PNG another extension saves nothing.
    ui.ExpectFile("C:\\OUT\\other.bmp", [](const FileDialogRequest& r) {
        EXPECT_EQ(r.filter, "BMP files|*.BMP|PNG files|*.PNG");
        EXPECT_EQ(r.filterIndex, 1);
        *r.chosenFilterIndex = 2;
    });
    // The type is PNG but the name ends in .bmp, so no message is queued and no file may appear.
    form->iconspage->savebmpClick();
    EXPECT_FALSE(fs::exists(Out("other.bmp")));
    ui.ExpectFile(
        "C:\\OUT\\small.png", [](const FileDialogRequest& r) { *r.chosenFilterIndex = 2; });
    ExpectMessage("This icon has been saved as PNG file small.png");
    form->iconspage->savebmpClick();
    EXPECT_EQ(QImage(QString::fromStdString(Out("small.png").string())).size(), QSize(32, 32));
}

// Beside the 32 x 32, 16-colour icon, the icon as the module holds it: every image kept.
TEST_F(IconsPageTest, SaveAsIcoOffersTheIconWithAllItsImages)
{
    using namespace icon_fixtures;
    // The first group is there to be passed over. The second mixes sizes, colour depths and a PNG
    // image, so a dropped or converted image would change the bytes.
    const std::vector<Group> groups
        = { { Dib(16, 16, 4) }, { Dib(16, 16, 4, 1), Dib(32, 32, 8, 2), Png(256, 256) } };
    const Bytes module = BuildNe(groups);
    drives.Write('C', "ICONS/TWO.ICL", std::string(module.begin(), module.end()));
    // The list box still takes its count from the replaced extractor; without this entry the file
    // would show no icons.
    counts["C:\\ICONS\\TWO.ICL"] = 2;
    Load("C:\\ICONS\\TWO.ICL");
    // Index 1 is the second group, the one with three images.
    form->iconspage->Control<TIconListBox>("iconlistbox")->SetItemIndex(1);
    ui.ExpectFile("C:\\OUT\\WHOLE", [](const FileDialogRequest& r) {
        EXPECT_EQ(r.filter, "ICO files|*.ICO|Icon file, all images (ico)|*.ICO|PNG files|*.PNG");
        *r.chosenFilterIndex = 2;
    });
    ExpectMessage("This icon has been saved as WHOLE.ICO");
    form->iconspage->saveicoClick();
    // The replaced extractor returns the plain red icon for any index, so these bytes can only
    // come from the module file. EXPECT_TRUE keeps a mismatch from printing both byte lists.
    EXPECT_TRUE(ReadBytes(Out("WHOLE.ICO")) == BuildIco(groups[1]));
}

TEST_F(IconsPageTest, HelpRechecksTheSaveButtons)
{
    // Checks that the window coming up is the main window's own icon help.
    auto shows = [this](QDialog& help) {
        EXPECT_EQ(&help, &form->HelpWindows().iconhelp());
        return 0;
    };
    ui.ExpectModal(shows);
    form->iconspage->helpiconClick();
    EXPECT_FALSE(SaveButtons());
    Load("C:\\ICONS\\MORICONS.DLL");
    // One button is switched off behind the page's back. Closing help sets both from the loaded
    // list again, so they end up enabled.
    form->iconspage->Control<QPushButton>("saveico")->setEnabled(false);
    ui.ExpectModal(shows);
    form->iconspage->helpiconClick();
    EXPECT_TRUE(SaveButtons());
}

TEST(ExtensionCheck, CaseBlindAndWholeExtension)
{
    // Case is ignored, but the extension must match to its end, so .ICOX fails. A dot in a
    // directory name does not count: ICO.DIR\FACE has no extension.
    EXPECT_TRUE(HasExtension("C:\\OUT\\face.ico", ".ICO"));
    EXPECT_TRUE(HasExtension("C:\\OUT\\FACE.Ico", ".ICO"));
    EXPECT_FALSE(HasExtension("C:\\OUT\\FACE.ICOX", ".ICO"));
    EXPECT_FALSE(HasExtension("C:\\ICO.DIR\\FACE", ".ICO"));
    EXPECT_FALSE(HasExtension("C:\\OUT\\FACE", ".ICO"));
}

// artvane --icons over the real extractor and a real icon file.
class IconsCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        drives.Map('C');
        fs::create_directories(drives.Host('C') / "ICONS");
        fs::copy_file(TestDataPath("ico/multi-size.ico"), drives.Host('C') / "ICONS" / "MULTI.ICO");
        drives.Write('C', "ICONS/README.TXT", "not icons");
    }
    // Empties both streams first, so the output checked is that of the latest run alone.
    int Run(const std::vector<std::string>& args)
    {
        out.str({});
        err.str({});
        return RunIconsCommand(args, out, err);
    }
    // The command is given host paths, while LoadFromFile in the tests reads the same files by
    // their DOS names.
    std::string Host(const std::string& relative) const
    {
        return (drives.Host('C') / relative).string();
    }

    TempDrives drives;
    std::ostringstream out, err;
};

TEST_F(IconsCommandTest, CountsAndSavesLikeTheButtons)
{
    EXPECT_EQ(Run({ Host("ICONS/MULTI.ICO") }), 0) << err.str();
    // The count is of icons, not images: the file holds several sizes of one icon and counts as 1.
    EXPECT_EQ(out.str(), "1\n");

    EXPECT_EQ(Run({ Host("ICONS/MULTI.ICO"), "--save", "0", Host("face.bmp") }), 0) << err.str();
    TBitmap bitmap;
    bitmap.LoadFromFile("C:\\FACE.BMP");
    EXPECT_EQ(bitmap.Width(), 32);
    EXPECT_EQ(bitmap.Height(), 32);

    EXPECT_EQ(Run({ Host("ICONS/MULTI.ICO"), "--save", "0", Host("face.ico") }), 0) << err.str();
    TIcon icon;
    icon.LoadFromFile("C:\\FACE.ICO");
    EXPECT_EQ(icon.Width(), 32);

    // A PNG is the chosen image at its own size (here the only one, 48 x 48), with its
    // transparency.
    const auto big = icon_fixtures::BuildIco({ icon_fixtures::Png(48, 48, 0x8000FF00u) });
    drives.Write('C', "ICONS/BIG.ICO", std::string(big.begin(), big.end()));
    EXPECT_EQ(Run({ Host("ICONS/BIG.ICO"), "--save", "0", Host("big.png") }), 0) << err.str();
    EXPECT_EQ(out.str(), Host("big.png") + "\n");
    const QImage png(QString::fromStdString(Host("big.png")));
    EXPECT_EQ(png.size(), QSize(48, 48));
    EXPECT_EQ(png.pixel(5, 5), 0x8000FF00u);

    // --all: the icon file of every image as the file holds them, read back by the reader.
    EXPECT_EQ(Run({ Host("ICONS/MULTI.ICO"), "--save", "0", Host("all.ico"), "--all" }), 0)
        << err.str();
    EXPECT_EQ(out.str(), Host("all.ico") + "\n");
    const auto written = ReadBytes(Host("all.ico"));
    // Byte for byte the source file, so no image was redrawn, reordered or left out.
    EXPECT_TRUE(written == ReadBytes(Host("ICONS/MULTI.ICO")));
    IconSource source(written);
    const IconDirectory dir = ReadIconDirectory(source);
    // Makes sure that the source really has more than one image; with only one, the comparison
    // above would say little about --all.
    EXPECT_GT(dir.images.size(), 1u) << dir.problem;
}

// One command line that must fail. Status 1 means the request was well formed but the file or icon
// is not usable; 2 means the command line itself is wrong.
struct CommandFailure {
    std::vector<std::string> args; // "@" is replaced by the drive's host root
    int status;
    // Only a part of the error text, searched for anywhere in it.
    const char* message;
};

TEST_F(IconsCommandTest, FailsClearly)
{
    // "-1" is a whole number, so it fails as a missing icon with status 1, while "one" is refused
    // as an argument with status 2.
    for (const CommandFailure& c : {
             CommandFailure { { "@/ICONS/GONE.DLL" }, 1, "GONE.DLL: No such file" },
             CommandFailure { { "@/ICONS/README.TXT" }, 1, "README.TXT" },
             CommandFailure {
                 { "@/ICONS/MULTI.ICO", "--save", "1", "@/x.ico" }, 1, "there is no icon 1" },
             CommandFailure {
                 { "@/ICONS/MULTI.ICO", "--save", "-1", "@/x.ico" }, 1, "there is no icon -1" },
             CommandFailure {
                 { "@/ICONS/MULTI.ICO", "--save", "one", "@/x.ico" }, 2, "whole number" },
             CommandFailure {
                 { "@/ICONS/MULTI.ICO", "--save", "0", "@/x.gif" }, 2, ".ICO, .BMP or .PNG" },
             CommandFailure { { "@/ICONS/MULTI.ICO", "--save", "0" }, 2, "usage" },
             CommandFailure { { "@/ICONS/MULTI.ICO", "--save", "0", "@/x.bmp", "--all" }, 2,
                 "must end in .ICO" },
             CommandFailure {
                 { "@/ICONS/MULTI.ICO", "--save", "0", "@/x.ico", "--every" }, 2, "usage" },
             CommandFailure { {}, 2, "usage" },
         }) {
        std::vector<std::string> args;
        // Host("") ends in a separator and substr(2) drops "@/", so "@/x.ico" becomes the drive's
        // host root followed by x.ico.
        for (const std::string& a : c.args)
            args.push_back(a.starts_with("@") ? Host("") + a.substr(2) : a);
        EXPECT_EQ(Run(args), c.status) << err.str();
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        // Standard output stays empty on failure, so a caller reading it never takes an error for
        // a result.
        EXPECT_TRUE(out.str().empty()) << out.str();
    }
    // The refused saves must not leave a file behind, not even an empty one.
    EXPECT_FALSE(fs::exists(drives.Host('C') / "x.ico"));
    EXPECT_FALSE(fs::exists(drives.Host('C') / "x.bmp"));
}

}
