/*
 * Checks how the setup backdrop is drawn and how it starts the run. BackdropBands divides a window
 * into 256 blue bands and a black rest, and fill_mainform is tested by reading back the pixels it
 * paints. The other tests build a TfrmMain on the fixture's `run`: it empties the run's lists,
 * takes the application name from the setup list for its title, and on being shown posts a start
 * message. From there the order is prepare, first paint, start, and a window that never paints
 * must start as well.
 */
#include "platform/graphics/canvas.h"
#include "setup/run/messages.h"
#include "setup/view/backdrop.h"
#include "setup/view/destination_dialog.h"
#include "setup/view/progress_dialog.h"
#include "tests/setup/setup_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>

namespace {
int bandHeight(const BackdropBand& band)
{
    return band.rect.Height();
}

// The band height is 480 div 255 = 1, so the 256 bands fill rows 0 to 255 and entry 256, the black
// rest, takes rows 256 to 479. Blue falls by one a band, from 255 to 0.
TEST(BackdropBands, Window480HighHasOnePixelBandsThenBlack)
{
    const auto bands = BackdropBands(640, 480);
    ASSERT_EQ(bands.size(), 257u);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(bands[i].rect, Rect(0, i, 640, i + 1)) << i;
        EXPECT_EQ(bands[i].blue, 255 - i) << i;
    }
    EXPECT_EQ(bands[256].rect, Rect(0, 256, 640, 480));
    EXPECT_EQ(bands[256].blue, 0);
}

// 768 div 255 = 3, and 256 bands of 3 make exactly 768, so the rest has no height. The last entry
// is still in the list, as an empty rectangle.
TEST(BackdropBands, Window768HighIsCoveredExactlyByThreePixelBands)
{
    const auto bands = BackdropBands(1024, 768);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(bandHeight(bands[i]), 3) << i;
    EXPECT_EQ(bands[255].rect.Bottom, 768);
    EXPECT_TRUE(bands[256].rect.IsEmpty());
}

// 200 div 255 = 0: the bands have no height and the black rest begins at row 0.
TEST(BackdropBands, WindowLowerThan255IsAllBlack)
{
    const auto bands = BackdropBands(320, 200);
    for (int i = 0; i < 256; ++i)
        EXPECT_TRUE(bands[i].rect.IsEmpty()) << i;
    EXPECT_EQ(bands[256].rect, Rect(0, 0, 320, 200));
    EXPECT_EQ(bands[256].blue, 0);
}

TEST(BackdropBands, StepIsHeightDiv255)
{
    // 510 gives 2: the 256 bands reach 512, past the bottom; nothing is left black.
    const auto bands = BackdropBands(10, 510);
    EXPECT_EQ(bandHeight(bands[0]), 2);
    // Band 255 starts at 255 * 2 = 510, which is already the bottom edge, so none of it is
    // visible.
    EXPECT_EQ(bands[255].rect, Rect(0, 510, 10, 512));
    EXPECT_TRUE(bands[256].rect.IsEmpty());
}

TEST_F(SetupFixture, FillMainformPaintsBlueToBlack)
{
    TfrmMain form(run);
    form.SetAutoStart(false);
    form.resize(64, 480);
    QImage image(64, 480, QImage::Format_RGB32);
    // White occurs nowhere in the gradient, so a pixel left unpainted would show up in the checks.
    image.fill(Qt::white);
    {
        TCanvas canvas(&image);
        form.fill_mainform(canvas);
    }
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 255));
    // At this height a band is one row, so row 100 has blue 255 - 100 = 155. Row 255 is the last
    // band and row 479 the black rest.
    EXPECT_EQ(image.pixelColor(63, 100), QColor(0, 0, 155));
    EXPECT_EQ(image.pixelColor(10, 255), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(10, 479), QColor(0, 0, 0));
}

TEST_F(SetupFixture, TitleWithoutAppnameStaysEnglishUnderGerman)
{
    WriteWinIni("[Intl]\r\nsLanguage=DEU\r\n");
    WriteSetupList("[FileList]\r\nTOOL.EX_=\r\n");
    TfrmDirSelect dirSelect;
    TfrmProgress progress;
    TfrmMain form(run);
    form.SetAutoStart(false);
    form.resize(800, 600);
    form.SetTitle();
    EXPECT_EQ(run.AppName, "Unknown Application");
    EXPECT_EQ(form.labDesc->text().toStdString(), "Unknown Application Setup");
    EXPECT_EQ(form.labShadow->text(), form.labDesc->text());
    EXPECT_EQ(form.labDesc->geometry(), QRect(4, 4, 800, 97));
    // The shadow has the title's text and size, moved 4 pixels right and down.
    EXPECT_EQ(form.labShadow->geometry(), QRect(8, 8, 800, 97));
    // The dialogs carry the German captions.
    dirSelect.ApplyCaptions(run.MsgTable);
    progress.ApplyCaptions(run.MsgTable);
    EXPECT_EQ(run.MsgTable[Msg::DirSelectCaption], LoadString(kGermanBase + 26));
    EXPECT_EQ(dirSelect.windowTitle().toStdString(), LoadString(kGermanBase + 26));
    EXPECT_EQ(dirSelect.labCaption->text().toStdString(), LoadString(kGermanBase + 27));
    EXPECT_EQ(progress.labAcLabel->text().toStdString(), LoadString(kGermanBase + 24));
    EXPECT_EQ(progress.labProgLabel->text().toStdString(), LoadString(kGermanBase + 25));
}

TEST_F(SetupFixture, ListsAreEmptiedWhenTheBackdropIsCreatedAndDestroyed)
{
    run.FileNames = { "LEFT.OVER" };
    {
        // The name put in beforehand shows the emptying on creation; the end of this block
        // destroys the form and shows the other one. `run` belongs to the fixture and outlives
        // both.
        TfrmMain form(run);
        EXPECT_TRUE(run.FileNames.empty());
        run.TaskList = { "RUN.EXE" };
    }
    EXPECT_TRUE(run.TaskList.empty());
}

TEST_F(SetupFixture, ShowingTheBackdropPostsTheStartMessageOnce)
{
    WriteSetupList("[Options]\r\nAppname=Tool\r\n");
    struct Probe : TfrmMain {
        using TfrmMain::TfrmMain;
        int starts = 0;
        // The base handler is not called, so the start message is counted without setting off a
        // run.
        void customEvent(QEvent* event) override
        {
            if (event->type() == StartMessageEventType())
                ++starts;
        }
    } form(run);
    form.FormShow();
    EXPECT_EQ(run.AppName, "Tool");
    EXPECT_EQ(form.starts, 0); // posted, not handled inside FormShow
    QCoreApplication::sendPostedEvents(&form);
    EXPECT_EQ(form.starts, 1);
}

// The run starts once the backdrop is drawn, so a person sees it before the first dialog; a
// backdrop the window system never lets paint starts the run a moment later all the same. What
// the run shows first is made once, in the wait before the paint.
TEST_F(SetupFixture, TheRunStartsAfterTheBackdropsFirstPaint)
{
    WriteSetupList("[Options]\r\nAppname=Tool\r\n");
    struct Probe : TfrmMain {
        using TfrmMain::TfrmMain;
        int paints = 0;
        void paintEvent(QPaintEvent* event) override
        {
            ++paints;
            TfrmMain::paintEvent(event);
        }
    };
    for (const bool paintable : { true, false }) {
        Probe form(run);
        // -1 stands for "not started", which keeps it apart from a start with 0 paints, the result
        // expected of the window that cannot paint.
        int paintsAtStart = -1;
        int prepared = 0;
        int paintsAtPrepare = -1;
        form.OnPrepare = [&] {
            ++prepared;
            paintsAtPrepare = form.paints;
        };
        form.OnStart = [&] {
            paintsAtStart = form.paints;
            EXPECT_EQ(prepared, 1) << "made before the run starts";
        };
        form.resize(320, 240);
        // With updates disabled Qt sends the widget no paint events, which plays the window that
        // is never drawn.
        form.setUpdatesEnabled(paintable);
        form.show();
        QElapsedTimer waited;
        waited.start();
        // Events are handled in slices of at most 20 ms until the run starts. The 3 second limit
        // turns a start that never comes into a failed check, not a hang.
        while (paintsAtStart < 0 && waited.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (paintable) {
            EXPECT_GE(paintsAtStart, 1);
        } else {
            EXPECT_EQ(paintsAtStart, 0) << "the run never started";
        }
        EXPECT_EQ(prepared, 1);
        EXPECT_EQ(paintsAtPrepare, 0);
    }
}

// The titles drawn ahead reach no widget of the window as a paint: the start-up benchmark takes
// the window's first paint event for its first drawing.
TEST_F(SetupFixture, TitlesDrawnAheadPaintNoWidgetOfTheWindow)
{
    WriteSetupList("[Options]\r\nAppname=Tool\r\n");
    TfrmMain form(run);
    form.resize(640, 480);
    form.SetTitle();
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    // Paint events go to each widget separately, so a filter on the form alone would miss the
    // labels. The filters go on after SetTitle, so that only DrawTitlesAhead is counted.
    for (QWidget* widget :
        std::initializer_list<QWidget*> { &form, form.labDesc, form.labShadow, form.Label1 })
        widget->installEventFilter(&counter);
    form.DrawTitlesAhead();
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(form.labDesc->text(), "Tool Setup");
}
}
