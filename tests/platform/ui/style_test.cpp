/*
 * Holds the drawings of `TStyle`, icons and group box frames, to those of a plain Fusion style, as
 * rendered images rather than as objects. The icon checks run first without a theme, then against
 * small hicolor themes written to disk, where the theme's cache decides whether the theme can be
 * ruled out. Those themes change Qt's application-wide icon settings and put them back when
 * destroyed, so every look-up has to happen while the theme object lives. The last test installs
 * the style for the application and checks that drawing with it loads no image format plugin.
 */
#include "platform/ui/style.h"
#include "tests/platform/ui/icon_cache_bytes.h"
#include "tests/support/loaded_plugins.h"
#include "tests/support/temp_folder.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyleFactory>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Two icons draw the same in every mode and state, at their own sizes and scaled.
void ExpectSameIcon(const QIcon& a, const QIcon& b, const std::string& what)
{
    for (QIcon::Mode mode : { QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected })
        for (QIcon::State state : { QIcon::Off, QIcon::On }) {
            EXPECT_EQ(a.availableSizes(mode, state), b.availableSizes(mode, state)) << what;
            QList<QSize> sizes = a.availableSizes(mode, state);
            // The fixed sizes are added to whatever the icon offers, so an icon that lists no
            // sizes is still compared four times, and one that has only 16x16 is also asked for at
            // 20, 32 and 48.
            sizes << QSize(16, 16) << QSize(20, 20) << QSize(32, 32) << QSize(48, 48);
            for (const QSize& size : sizes)
                EXPECT_EQ(
                    a.pixmap(size, mode, state).toImage(), b.pixmap(size, mode, state).toImage())
                    << what << " at " << size.width() << "x" << size.height() << " mode " << mode
                    << " state " << state;
        }
}

class StyleTest : public ::testing::Test {
protected:
    std::unique_ptr<QStyle> fusion { QStyleFactory::create("fusion") };
    // Built over a second Fusion instance: `fusion` is deleted by its own pointer, and the
    // reference must share no object with the style under test.
    TStyle ours { QStyleFactory::create("fusion") };
};

TEST_F(StyleTest, BuiltInIconsAreFusionsOwnWithoutATheme)
{
    // With a theme named, Fusion could take these icons from it, and the result would depend on
    // the machine's theme.
    ASSERT_TRUE(QIcon::themeName().isEmpty()); // the offscreen platform names none
    const struct {
        QStyle::StandardPixmap which;
        const char* name;
    } icons[] = {
        { QStyle::SP_DirOpenIcon, "open folder" },
        { QStyle::SP_DirClosedIcon, "closed folder" },
        { QStyle::SP_ToolBarHorizontalExtensionButton, "menu bar extension" },
        { QStyle::SP_DialogOkButton, "OK" },
        { QStyle::SP_DialogCancelButton, "Cancel" },
        { QStyle::SP_DialogSaveButton, "Save (left to the style)" },
    };
    for (const auto& icon : icons) {
        // Two null icons give equal empty images and would pass the comparison, so the reference
        // has to be a real icon first.
        ASSERT_FALSE(fusion->standardIcon(icon.which).isNull()) << icon.name;
        ExpectSameIcon(ours.standardIcon(icon.which), fusion->standardIcon(icon.which), icon.name);
    }
}

TEST_F(StyleTest, GroupBoxFramesAreFusionsOwn)
{
    const struct {
        const char* what;
        const char* title;
        bool checkable;
        bool flat;
    } boxes[] = {
        { "no title (the destination dialog's)", "", false, false },
        { "a title", "&Options", false, false },
        { "checkable", "", true, false },
        { "flat", "Flat", false, true },
    };
    for (const auto& b : boxes) {
        // Builds the same box anew for each style. `setStyle` does not take ownership, so the
        // style has to outlive the box, as both fixture members do.
        const auto draw = [&b](QStyle& style) {
            QGroupBox box(QString::fromLatin1(b.title));
            box.setStyle(&style);
            box.setCheckable(b.checkable);
            box.setFlat(b.flat);
            box.resize(353, 49);
            QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
            // A new `QImage` holds uninitialised pixels; without the fill, any pixel the box
            // leaves unpainted could differ between the two images by chance.
            image.fill(Qt::white);
            box.render(&image);
            return image;
        };
        EXPECT_EQ(draw(ours), draw(*fusion)) << b.what;
    }
}

// A hicolor theme of one folder of 16-pixel places icons, in a folder of its own, made the
// theme Qt looks in for the test's time.
class FakeTheme {
public:
    FakeTheme()
    {
        // Creates the theme folder and the places folder in one go, before the index is written,
        // because an `ofstream` makes no folders.
        fs::create_directories(places_);
        Write(theme_ / "index.theme",
            "[Icon Theme]\nName=Hicolor\nDirectories=16x16/places\n\n"
            "[16x16/places]\nSize=16\nContext=Places\nType=Threshold\n");
        // The search path is the folder above `hicolor`, as Qt appends the theme's name itself.
        // Replacing the whole list keeps the machine's own themes out of the look-up.
        QIcon::setThemeSearchPaths({ QString::fromStdString(root_.Path().string()) });
        QIcon::setFallbackSearchPaths({});
        QIcon::setThemeName("hicolor");
    }
    // The body runs before the members are destroyed, so Qt is pointed away from the temporary
    // folder while `root_` still exists.
    ~FakeTheme()
    {
        QIcon::setThemeName(theme0_);
        QIcon::setThemeSearchPaths(paths0_);
        QIcon::setFallbackSearchPaths(fallback0_);
    }

    // The solid red is what `IsRed` looks for. A failed ASSERT leaves only this function; the
    // calling test goes on.
    void AddFolderIcon(const fs::path& dir) const
    {
        QImage red(16, 16, QImage::Format_ARGB32);
        red.fill(Qt::red);
        ASSERT_TRUE(red.save(QString::fromStdString((dir / "folder.png").string()), "png"));
    }
    // Nothing ties the entries to the files on disk, so a case can list an icon that has no file,
    // such as "gvim", or leave out one that is there.
    void WriteCache(const std::vector<CacheIcon>& icons) const
    {
        Write(theme_ / "icon-theme.cache", MakeIconCache({ "16x16/places" }, icons));
    }
    static void Write(const fs::path& path, const std::string& bytes)
    {
        // The temporary stream is closed at the end of the statement, so the bytes are written out
        // before the next step. An existing file is replaced, which the parent theme case relies
        // on.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    const fs::path& Theme() const { return theme_; }
    const fs::path& Places() const { return places_; }
    fs::path Unthemed() const { return root_ / "pixmaps"; }

private:
    // Members are initialised in this order and before the constructor's body: the old settings
    // are read before they are changed, and `root_` exists before the paths built from it.
    const QString theme0_ = QIcon::themeName();
    const QStringList paths0_ = QIcon::themeSearchPaths();
    const QStringList fallback0_ = QIcon::fallbackSearchPaths();
    TempFolder root_ { "icons" };
    fs::path theme_ = root_ / "hicolor";
    fs::path places_ = theme_ / "16x16" / "places";
};

bool IsRed(const QIcon& icon)
{
    // Samples one pixel near the centre. An icon with no pixmap gives an invalid colour, which
    // does not equal red.
    return icon.pixmap(16, 16).toImage().pixelColor(8, 8) == QColor(Qt::red);
}

TEST_F(StyleTest, ThemeIsReadOnlyWhenItsCachesDoNotRuleTheIconOut)
{
    // `themed`: Qt's own look-up finds the theme's red folder.
    const struct {
        const char* what;
        std::function<void(FakeTheme&)> make;
        // The answer expected from `IconThemeLacks("folder")`. It is not simply the opposite of
        // `themed`: the last two cases have false for both.
        bool lacks;
        bool themed;
    } cases[] = {
        { "a cache with no folder",
            [](FakeTheme& t) {
                t.WriteCache({ { "gvim", { 0 } } });
            },
            true, false },
        { "a cache with the folder",
            [](FakeTheme& t) {
                t.AddFolderIcon(t.Places());
                t.WriteCache({ { "folder", { 0 } } });
            },
            false, true },
        { "an icon added after the cache",
            [](FakeTheme& t) {
                t.WriteCache({});
                t.AddFolderIcon(t.Places());
                // The time is pushed five seconds ahead because both writes can fall within one
                // tick of the file system's clock, and the folder would then not look newer than
                // the cache.
                const auto later = fs::last_write_time(t.Places()) + std::chrono::seconds(5);
                fs::last_write_time(t.Places(), later);
            },
            false, true },
        { "no cache", [](FakeTheme& t) { t.AddFolderIcon(t.Places()); }, false, true },
        { "a parent theme named",
            [](FakeTheme& t) {
                t.Write(t.Theme() / "index.theme",
                    "[Icon Theme]\nName=Hicolor\nInherits=gnome\nDirectories=16x16/places\n");
                // The empty cache speaks for hicolor alone; the inherited theme might still have
                // the icon, so the answer must not be "lacks".
                t.WriteCache({});
            },
            false, false },
        { "a folder icon outside the theme",
            [](FakeTheme& t) {
                t.WriteCache({});
                fs::create_directories(t.Unthemed());
                t.AddFolderIcon(t.Unthemed());
                QIcon::setFallbackSearchPaths({ QString::fromStdString(t.Unthemed().string()) });
            },
            false, false },
    };
    for (const auto& c : cases) {
        FakeTheme theme;
        c.make(theme);
        EXPECT_EQ(IconThemeLacks("folder"), c.lacks) << c.what;
        const QIcon qt = fusion->standardIcon(QStyle::SP_DirClosedIcon);
        // False claims nothing about the colour, since Qt may still reach an icon through the
        // fallback paths.
        if (c.themed) {
            EXPECT_TRUE(IsRed(qt)) << c.what;
        }
        ExpectSameIcon(ours.standardIcon(QStyle::SP_DirClosedIcon), qt, c.what);
        ExpectSameIcon(ours.standardIcon(QStyle::SP_DirOpenIcon),
            fusion->standardIcon(QStyle::SP_DirOpenIcon), c.what);
    }
}

TEST_F(StyleTest, CancelComesFromTheThemeWhenItHasEitherName)
{
    for (const char* name : { "", "dialog-cancel", "process-stop" }) {
        FakeTheme theme;
        std::vector<CacheIcon> icons = { { "gvim", { 0 } } };
        // The pass with an empty name writes no Cancel icon and leaves "gvim" as the cache's one
        // entry.
        if (*name) {
            QImage red(16, 16, QImage::Format_ARGB32);
            red.fill(Qt::red);
            const fs::path file = theme.Places() / (std::string(name) + ".png");
            ASSERT_TRUE(red.save(QString::fromStdString(file.string()), "png"));
            icons.push_back({ name, { 0 } });
        }
        // Written after the icon, so the cache already knows of it; the reverse order is the
        // "added after the cache" case above.
        theme.WriteCache(icons);
        const QIcon qt = fusion->standardIcon(QStyle::SP_DialogCancelButton);
        // Confirms that the setup works on Qt's own look-up before `ours` is compared with it.
        EXPECT_EQ(IsRed(qt), *name != '\0') << name;
        ExpectSameIcon(ours.standardIcon(QStyle::SP_DialogCancelButton), qt, name);
        ExpectSameIcon(ours.standardIcon(QStyle::SP_DialogOkButton),
            fusion->standardIcon(QStyle::SP_DialogOkButton), name);
        EXPECT_TRUE(QGuiApplication::desktopSettingsAware());
    }
}

TEST(Style, MenuBarFolderButtonAndGroupBoxImagesLoadNoImagePlugin)
{
    // A plugin loaded earlier in the process would make the final check fail whatever this test
    // draws.
    if (ImageFormatPluginLoaded())
        GTEST_SKIP() << "an earlier test in this process loaded one";
    InstallStyle();
    QMainWindow window;
    window.setMenuBar(new QMenuBar(&window));
    window.menuBar()->addMenu("&File");
    for (QStyle::StandardPixmap which : { QStyle::SP_DirOpenIcon, QStyle::SP_DirClosedIcon,
             QStyle::SP_DialogOkButton, QStyle::SP_DialogCancelButton }) {
        const QIcon icon = window.style()->standardIcon(which);
        EXPECT_FALSE(icon.isNull()) << which;
        // As a button draws it, and at the largest size, whose OK image is not its size.
        EXPECT_FALSE(icon.pixmap(16, 16).isNull()) << which;
        EXPECT_FALSE(icon.pixmap(128, 128).isNull()) << which;
    }
    QGroupBox box;
    box.resize(100, 50);
    QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
    box.render(&image);
    EXPECT_FALSE(ImageFormatPluginLoaded());
}

}
