/*
 * Checks that exceptions leaving an event handler or a callback stop at Application and come up as
 * one error box each, after which work goes on. Throwing plays the failing receiver, and
 * ScriptedUi answers and records the boxes.
 */
#include "platform/ui/application.h"
#include "tests/support/scripted_ui.h"

#include <QEvent>
#include <QObject>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {
// The event type picks the path: User throws a standard exception, User + 1 throws a bare int, and
// anything else is counted as handled.
class Throwing : public QObject {
public:
    int handled = 0;
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("Could not open: A:\\SETUP.LST");
        if (e->type() == QEvent::Type(QEvent::User + 1))
            throw 42;
        ++handled;
        return true;
    }
};
}

TEST(Application, ExceptionInAHandlerShowsOneErrorBoxAndGoesOn)
{
    Application::SetTitle("Setup");
    ScriptedUi ui;
    ui.ExpectBox(mrOk);
    ui.ExpectBox(mrOk);
    Throwing target;
    QEvent failing(QEvent::User);
    // Deliver gives false when the handler threw; otherwise the handler's own true comes through,
    // as with the third event.
    EXPECT_FALSE(Application::Deliver([&] { return target.event(&failing); }));
    QEvent unknown(QEvent::Type(QEvent::User + 1));
    EXPECT_FALSE(Application::Deliver([&] { return target.event(&unknown); }));
    QEvent fine(QEvent::Type(QEvent::User + 2));
    EXPECT_TRUE(Application::Deliver([&] { return target.event(&fine); }));
    EXPECT_EQ(target.handled, 1);

    ASSERT_EQ(ui.Boxes().size(), 2u);
    const MessageBoxRequest& box = ui.Boxes()[0];
    EXPECT_EQ(box.text, "Could not open: A:\\SETUP.LST");
    EXPECT_EQ(box.kind, TMsgDlgType::mtError);
    EXPECT_EQ(box.buttons, TMsgDlgButtons { TMsgDlgBtn::mbOK });
    EXPECT_EQ(box.caption, "Setup");
    // An int carries no message, so the box falls back to a fixed text.
    EXPECT_EQ(ui.Boxes()[1].text, "Unknown error");
}

TEST(Application, GuardSwallowsAndShows)
{
    ScriptedUi ui;
    ui.ExpectBox(mrOk);
    bool after = false;
    Application::Guard([] { throw std::logic_error("bad state"); });
    // This call queues no box: a callback that does not throw must run without showing one.
    Application::Guard([&] { after = true; });
    EXPECT_TRUE(after);
    EXPECT_EQ(ui.Texts(), std::vector<std::string> { "bad state" });
}

TEST(Application, TitleLeavesWindowCaptionsAlone)
{
    const QString before = QGuiApplication::applicationDisplayName();
    Application::SetTitle("Velmora Works");
    EXPECT_EQ(Application::Title(), "Velmora Works");
    // Qt's display name would be appended to every window caption on X11.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), before);
}
