#include "platform/pictures/bitmap.h"
#include "platform/pictures/emf_metafile.h"
#include "platform/pictures/emfplus_player.h"
#include "tests/fixtures/emfplus_fixtures.h"
#include "tests/support/test_data.h"

#include <QImage>
#include <chrono>
#include <gtest/gtest.h>

using namespace testemfplus;
using testemf::Emf;

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u;

QImage Play(const Emf& emf, int w = 96, int h = 96)
{
    TEnhMetafile mf;
    mf.LoadFromData(emf.Build(), "PLUS.EMF");
    TBitmap bitmap;
    bitmap.SetSize(w, h);
    mf.Draw(bitmap.Canvas(), Rect(0, 0, w, h));
    bitmap.ReleaseCanvas();
    return bitmap.Image();
}

// An EMF+ file of these records alone.
QImage PlayPlus(Plus plus)
{
    Emf e;
    Plus all;
    all.Header();
    all.records.insert(all.records.end(), plus.records.begin(), plus.records.end());
    all.EndOfFile();
    AddTo(e, all);
    return Play(e);
}

QRgb At(const QImage& img, int x, int y)
{
    return img.pixel(x, y) | 0xFF000000u;
}

} // namespace

// Shapes of colours and of the object table, placed by the world and page transforms.
TEST(EmfPlus, ShapesObjectsAndTransformsDraw)
{
    struct Case {
        const char* what;
        Plus records;
        QPoint inside, outside;
        QRgb colour;
    };
    Case cases[] = {
        { "colour fill", Plus().FillRect(kRed, true, 10, 10, 30, 30), { 20, 20 }, { 50, 50 },
            kRed },
        { "brush of the table", Plus().SolidBrush(3, kBlue).FillRect(3, false, 10, 10, 30, 30),
            { 20, 20 }, { 50, 50 }, kBlue },
        { "translated and scaled",
            Plus().Translate(40, 40).Scale(2, 2).FillRect(kRed, true, 0, 0, 10, 10), { 55, 55 },
            { 30, 30 }, kRed },
        // Millimetres at 96 per inch: 10 mm are 37.8 pixels.
        { "page in millimetres", Plus().PageUnit(6, 1).FillRect(kRed, true, 0, 0, 10, 10),
            { 35, 35 }, { 40, 40 }, kRed },
        { "path", Plus().Path(1, { { 10, 10 }, { 80, 10 }, { 10, 80 } }).FillPath(1, kGreen),
            { 20, 20 }, { 70, 70 }, kGreen },
        { "region with a hole",
            Plus().RectMinusRect(2, 10, 10, 60, 60, 30, 30, 20, 20).FillRegion(2, kBlue),
            { 15, 15 }, { 40, 40 }, kBlue },
        { "wide pen", Plus().Pen(4, 8, kRed).DrawLines(4, { { 10, 48 }, { 86, 48 } }), { 50, 46 },
            { 50, 40 }, kRed },
        { "ellipse", Plus().FillEllipse(kGreen, 10, 10, 60, 60), { 40, 40 }, { 12, 12 }, kGreen },
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage img = PlayPlus(c.records);
        EXPECT_EQ(At(img, c.inside.x(), c.inside.y()), c.colour);
        EXPECT_EQ(At(img, c.outside.x(), c.outside.y()), 0xFFFFFFFFu);
    }
}

// Gradients shade, antialiasing smooths edges when the records ask for it.
TEST(EmfPlus, GradientsAndAntialiasing)
{
    const QImage shaded = PlayPlus(
        Plus().LinearBrush(1, 0, 0, 96, 96, kRed, kBlue).FillRect(1, false, 0, 0, 96, 96));
    EXPECT_GT(qRed(At(shaded, 5, 48)), 200);
    EXPECT_GT(qBlue(At(shaded, 90, 48)), 200);
    const QRgb middle = At(shaded, 48, 48);
    EXPECT_GT(qRed(middle), 80);
    EXPECT_GT(qBlue(middle), 80);

    const auto greys = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = At(img, x, y);
                n += c != 0xFFFFFFFFu && c != kRed;
            }
        return n;
    };
    EXPECT_EQ(greys(PlayPlus(Plus().FillEllipse(kRed, 10, 10, 60, 60))), 0);
    EXPECT_GT(greys(PlayPlus(Plus().AntiAlias(true).FillEllipse(kRed, 10, 10, 60, 60))), 40);
}

// Clips combine, and saving, restoring and containers put the state back.
TEST(EmfPlus, ClipsSaveRestoreAndContainers)
{
    const QImage clipped = PlayPlus(Plus()
                                        .ClipRect(0, 0, 0, 48, 96)
                                        .ClipRect(4, 0, 0, 20, 20)
                                        .FillRect(kRed, true, 0, 0, 96, 96));
    EXPECT_EQ(At(clipped, 30, 30), kRed);
    EXPECT_EQ(At(clipped, 10, 10), 0xFFFFFFFFu); // excluded
    EXPECT_EQ(At(clipped, 60, 30), 0xFFFFFFFFu); // outside

    const QImage restored = PlayPlus(Plus()
                                         .Save(7)
                                         .ClipRect(0, 0, 0, 10, 10)
                                         .Translate(50, 50)
                                         .Restore(7)
                                         .FillRect(kBlue, true, 20, 20, 10, 10));
    EXPECT_EQ(At(restored, 25, 25), kBlue);

    // The container maps its 10-unit box onto 40 pixels at 50, 50.
    const QImage contained = PlayPlus(Plus()
                                          .Container(1, { 50, 50, 40, 40 }, { 0, 0, 10, 10 })
                                          .FillRect(kGreen, true, 0, 0, 10, 10)
                                          .EndContainer(1)
                                          .FillRect(kRed, true, 0, 0, 10, 10));
    EXPECT_EQ(At(contained, 85, 85), kGreen);
    EXPECT_EQ(At(contained, 45, 45), 0xFFFFFFFFu);
    EXPECT_EQ(At(contained, 5, 5), kRed);
}

// Bitmaps and metafiles drawn as images, and strings.
TEST(EmfPlus, ImagesAndText)
{
    const QImage bitmap
        = PlayPlus(Plus().Bitmap(1, 2, 1, { kRed, kBlue }).DrawImage(1, 2, 1, 0, 0, 96, 96));
    EXPECT_EQ(At(bitmap, 10, 48), kRed);
    EXPECT_EQ(At(bitmap, 85, 48), kBlue);

    Emf inner;
    inner.Brush(1, 0, testemf::Rgb(0, 255, 0)).Select(1).Stock(8).Rectangle(0, 0, 96, 96);
    const QImage nested
        = PlayPlus(Plus().MetafileImage(2, inner.Build()).DrawImage(2, 96, 96, 48, 48, 48, 48));
    EXPECT_EQ(At(nested, 70, 70), kGreen);
    EXPECT_EQ(At(nested, 20, 20), 0xFFFFFFFFu);

    const QImage text = PlayPlus(
        Plus().Font(3, 30, u"Liberation Sans").DrawString(3, 0xFF000000u, u"HH", 10, 20, 0, 0));
    int dark = 0;
    for (int y = 20; y < 55; ++y)
        for (int x = 10; x < 60; ++x)
            dark += qGray(At(text, x, y)) < 100;
    EXPECT_GT(dark, 60);
    EXPECT_EQ(At(text, 80, 80), 0xFFFFFFFFu);
}

// A character the font's face lacks is drawn from a fallback face, not as the face's empty
// box: a chess king comes out unlike a private-use code that no face holds.
TEST(EmfPlus, TextTheFaceLacksComesFromAFallback)
{
    const auto draw = [](const std::u16string& text) {
        return PlayPlus(
            Plus().Font(3, 30, u"Liberation Sans").DrawString(3, 0xFF000000u, text, 10, 20, 0, 0));
    };
    EXPECT_NE(draw(u"\u2654"), draw(u"\uE000"));
}

// A dual file is drawn from its EMF+ records, as GDI+ plays it: its EMF records are the
// fallback, drawn only after a GetDC record; one whose EMF+ records use a record we do not
// draw is drawn from its fallback whole.
TEST(EmfPlus, DualFilesDrawTheirEmfPlusRecordsAndGetDcSections)
{
    const auto dual = [](Plus body, bool getDc) {
        Emf e;
        Plus all;
        all.Header(true);
        all.records.insert(all.records.end(), body.records.begin(), body.records.end());
        if (getDc)
            all.GetDC();
        AddTo(e, all);
        // The fallback, or the GDI drawing after GetDC.
        e.Brush(1, 0, testemf::Rgb(0, 0, 255)).Select(1).Stock(8).Rectangle(50, 50, 90, 90);
        Plus end;
        end.EndOfFile();
        AddTo(e, end);
        return e;
    };
    const QImage plus = Play(dual(Plus().FillRect(kRed, true, 0, 0, 40, 40), false));
    EXPECT_EQ(At(plus, 20, 20), kRed);
    EXPECT_EQ(At(plus, 70, 70), 0xFFFFFFFFu) << "the fallback is not drawn";

    const QImage getDc = Play(dual(Plus().FillRect(kRed, true, 0, 0, 40, 40), true));
    EXPECT_EQ(At(getDc, 20, 20), kRed);
    EXPECT_EQ(At(getDc, 70, 70), kBlue) << "GDI drew after GetDC";

    Plus effect;
    effect.FillRect(kRed, true, 0, 0, 40, 40).Rec(0x4038, 0, testemf::Bytes(20, 0));
    const QImage fallback = Play(dual(effect, false));
    EXPECT_EQ(At(fallback, 20, 20), 0xFFFFFFFFu);
    EXPECT_EQ(At(fallback, 70, 70), kBlue);

    // A real dual file: a chart drawn as a WMF image of its EMF+ records.
    TEnhMetafile chart;
    chart.LoadFromFile(TestDataPath("emf/poi_nested_wmf.emf").string());
    EXPECT_TRUE(emfplus::PlanOf(chart).Draws());
}

// Damaged and hostile EMF+ records are skipped without a crash, a hang or a huge allocation:
// counts past the data, an object continued past its size, regions nested without end,
// bitmaps of absurd sizes, metafile images inside themselves.
TEST(EmfPlus, HostileRecordsAreSkipped)
{
    testemf::Bytes deepRegion;
    Put32(deepRegion, 100000);
    for (int i = 0; i < 100000; ++i)
        Put32(deepRegion, 1); // "and" nodes without end
    testemf::Bytes hugeBitmap;
    for (std::uint32_t v : { 1u, 0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu, 0x0026200Au, 0u })
        Put32(hugeBitmap, v);
    testemf::Bytes longCount;
    Put32(longCount, kRed);
    Put32(longCount, 0xFFFFFFFFu);
    testemf::Bytes continued;
    Put32(continued, 4);
    for (int i = 0; i < 16; ++i)
        Put32(continued, 0);

    Plus plus;
    plus.Object(1, KRegion, deepRegion)
        .FillRegion(1, kBlue)
        .Object(2, KImage, hugeBitmap)
        .DrawImage(2, 10, 10, 0, 0, 96, 96)
        .Rec(0x400A, 0x8000, longCount)
        .Rec(0x4008, 0x8000 | (KPath << 8) | 3, continued)
        .Rec(0x4014, 0x8003, { 0, 0, 0xFF, 0xFF })
        .Rec(0x401B, 0x1, testemf::Bytes(8, 0xFF));
    // A metafile image holding a metafile image holding ... as far as it goes.
    testemf::Bytes nested = Emf().Build();
    for (int i = 0; i < 8; ++i) {
        Emf e;
        Plus p;
        p.Header().MetafileImage(5, nested).DrawImage(5, 96, 96, 0, 0, 96, 96).EndOfFile();
        AddTo(e, p);
        nested = e.Build();
    }
    plus.MetafileImage(6, nested).DrawImage(6, 96, 96, 0, 0, 96, 96);
    plus.FillRect(kRed, true, 40, 40, 10, 10);

    const auto start = std::chrono::steady_clock::now();
    const QImage img = PlayPlus(plus);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(At(img, 45, 45), kRed) << "records after the damaged ones still draw";
}
