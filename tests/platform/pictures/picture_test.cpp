#include "platform/pictures/bitmap.h"
#include "platform/pictures/picture.h"
#include "tests/platform/pictures/picture_builders.h"
#include "tests/support/temp_drives.h"

#include <gtest/gtest.h>

using namespace testpic;

namespace {

Bytes SmallWmf()
{
    Wmf w;
    w.Pen(5, 0, 0).Select(0).Brush(0, 0x0000FF).Select(1).Rectangle(0, 0, 50, 20);
    return w.Build(96, 0, 0, 50, 20);
}

Bytes SmallIco()
{
    Bytes bits(16 * 16 / 2, 0x99); // 4-bit red
    bits.resize(bits.size() + 16 * 4, 0);
    std::vector<std::uint32_t> pal(16, 0);
    pal[9] = 0xFF0000;
    return Ico({ { 16, 16, 4, Dib(16, 32, 4, pal, bits) } });
}

} // namespace

TEST(Picture, KindFollowsTheExtensionWhateverItsCase)
{
    TempDrives drives;
    drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    drives.Write('T', "A.WMF", AsString(SmallWmf()));
    drives.Write('T', "b.Ico", AsString(SmallIco()));
    TBitmap bmp;
    bmp.SetSize(3, 4);
    bmp.SaveToFile("T:\\C.bmp");

    TPicture picture;
    picture.LoadFromFile("T:\\a.wmf");
    EXPECT_NE(picture.Metafile(), nullptr);
    EXPECT_EQ(picture.Width(), 50);
    EXPECT_EQ(picture.Height(), 20);
    picture.LoadFromFile("T:\\B.ICO");
    ASSERT_NE(picture.Icon(), nullptr);
    EXPECT_EQ(picture.Width(), 32); // an icon is the system icon size, whatever its image
    EXPECT_EQ(picture.Icon()->Image().width(), 16);
    picture.LoadFromFile("T:\\C.BMP");
    ASSERT_NE(picture.Bitmap(), nullptr);
    EXPECT_EQ(picture.Width(), 3);
    EXPECT_EQ(picture.Height(), 4);
}

TEST(Picture, UnknownExtensionAndFailedLoadKeepThePicture)
{
    TempDrives drives;
    drives.Map('T', DRIVE_FIXED, std::nullopt, false);
    drives.Write('T', "A.WMF", AsString(SmallWmf()));
    drives.Write('T', "BAD.WMF", "not a metafile at all");
    TPicture picture;
    picture.LoadFromFile("T:\\A.WMF");
    try {
        picture.LoadFromFile("T:\\A.XYZ");
        ADD_FAILURE();
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Unknown picture file extension (.XYZ)");
    }
    EXPECT_THROW(picture.LoadFromFile("T:\\NOEXT"), EInvalidGraphic);
    try {
        picture.LoadFromFile("T:\\BAD.WMF");
        ADD_FAILURE();
    } catch (const EInvalidGraphic& e) {
        EXPECT_NE(std::string(e.what()).find("T:\\BAD.WMF"), std::string::npos) << e.what();
    }
    ASSERT_NE(picture.Metafile(), nullptr);
    EXPECT_EQ(picture.Width(), 50);
}

TEST(Picture, AssignCopiesDeeply)
{
    TIcon icon;
    icon.LoadFromIcoData(SmallIco(), "I.ICO");
    TPicture picture;
    int changes = 0;
    picture.OnChange = [&](TPicture*) { ++changes; };
    picture.Assign(icon);
    EXPECT_EQ(changes, 1);
    QImage other(8, 8, QImage::Format_ARGB32);
    other.fill(Qt::blue);
    icon.Assign(other); // the picture keeps its own copy
    ASSERT_NE(picture.Icon(), nullptr);
    EXPECT_EQ(picture.Icon()->Image().width(), 16);
    EXPECT_EQ(picture.Icon()->Image().pixel(3, 3), 0xFFFF0000u);

    TPicture copy;
    copy.Assign(picture);
    picture.Clear();
    ASSERT_NE(copy.Icon(), nullptr);
    TBitmap target;
    target.SetSize(20, 20);
    copy.Draw(target.Canvas(), Rect(2, 2, 20, 20));
    target.ReleaseCanvas();
    EXPECT_EQ(target.Image().pixel(5, 5), 0xFFFF0000u);
    EXPECT_EQ(target.Image().pixel(1, 1), 0xFFFFFFFFu);
}
