#include "platform/widgets/frame_fit.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct FitCase {
    const char* what;
    QSize outer;
    QMargins frame;
    bool keepInWorkArea;
    QSize client;
    QPoint framePos;
};

TEST(FitOuterFrame, ClientGivesUpTheFrameAndTheFrameIsCentred)
{
    const QRect area(0, 0, 1280, 1000);
    for (const FitCase& c : {
             // No window manager: the client is the whole size.
             FitCase { "unframed", { 643, 457 }, {}, false, { 643, 457 }, { 318, 271 } },
             // openbox's default theme: 1 pixel sides, a 20-pixel caption, a 5-pixel handle.
             FitCase { "framed", { 643, 457 }, { 1, 20, 1, 5 }, false, { 641, 432 }, { 318, 271 } },
             FitCase {
                 "cut to the area", { 2000, 90 }, { 1, 20, 1, 5 }, true, { 1278, 65 }, { 0, 455 } },
             FitCase { "not cut", { 2000, 90 }, { 1, 20, 1, 5 }, false, { 1998, 65 }, { 0, 455 } },
         }) {
        const TFrameFitResult fit = FitOuterFrame(c.outer, c.frame, area, c.keepInWorkArea);
        EXPECT_EQ(fit.client, c.client) << c.what;
        EXPECT_EQ(fit.framePos, c.framePos) << c.what;
    }
}

TEST(FitOuterFrame, WorkAreaBesideAPanel)
{
    // A panel of 30 pixels at the top: the frame is centred in what is left.
    const TFrameFitResult fit = FitOuterFrame({ 200, 100 }, {}, QRect(0, 30, 1000, 770), true);
    EXPECT_EQ(fit.framePos, QPoint(400, 365));
}

TEST(FrameFit, ShownWindowKeepsItsOuterSize)
{
    QWidget window;
    auto* fit = new TFrameFit(&window, { 300, 200 });
    window.show();
    EXPECT_EQ(window.frameGeometry().size(), QSize(300, 200));
    // A person's resizing is left alone once the window is fitted.
    window.resize(320, 240);
    EXPECT_EQ(window.size(), QSize(320, 240));
    fit->SetOuterSize({ 100, 80 });
    EXPECT_EQ(window.frameGeometry().size(), QSize(100, 80));
}

} // namespace
