/*
 * Works real Qt message boxes from inside their own modal loop. RunRealBox queues a zero-delay
 * timer and then opens the box, which blocks; the timer fires in the box's loop, and its callback
 * inspects the box and clicks a button or presses Escape, which ends the call with an answer.
 * Button order, captions, Escape, changing a disk and the width of the box are covered this way.
 */
#include "platform/dos/dos_namespace.h"
#include "platform/ui/application.h"
#include "platform/ui/ui_service.h"
#include "tests/support/temp_drives.h"

#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Shows `request` in the real Qt service and lets `act` work the box once it is up.
int RunRealBox(const MessageBoxRequest& request, std::function<void(QMessageBox&)> act)
{
    // With no service set, Ui() falls back to the real Qt one. The earlier service is put back
    // once the box has closed.
    UiService* previous = SetUiService(nullptr);
    QTimer::singleShot(0, [act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            ADD_FAILURE() << "no message box came up";
            return;
        }
        act(*box);
    });
    const int answer = Ui().MessageBox(request);
    SetUiService(previous);
    return answer;
}

// Button captions as laid out, left to right.
std::vector<std::string> Captions(QMessageBox& box)
{
    std::vector<QAbstractButton*> buttons;
    for (QAbstractButton* b : box.buttons())
        buttons.push_back(b);
    // The horizontal position gives the order a person sees, which the list of buttons does not
    // promise. It is meaningful only once the box has been laid out, so this must run while the
    // box is up.
    std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    std::vector<std::string> captions;
    for (QAbstractButton* b : buttons)
        captions.push_back(b->text().toStdString());
    return captions;
}

void PressEscape(QMessageBox& box)
{
    // The key goes straight to the box, so the test does not depend on the window having the
    // keyboard focus.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&box, &key);
}

// The comparison includes the & that marks the shortcut key, so All is found as "&All". The result
// is null when no caption matches.
QAbstractButton* ButtonNamed(QMessageBox& box, const char* caption)
{
    for (QAbstractButton* b : box.buttons())
        if (b->text() == caption)
            return b;
    return nullptr;
}
}

TEST(QtMessageBox, ButtonsInTheOldOrderWithTheirCaptions)
{
    // The request below sets no caption, so the box must take this title.
    Application::SetTitle("Velmora Works");
    MessageBoxRequest request;
    request.text = "Overwrite?";
    request.kind = TMsgDlgType::mtConfirmation;
    // The order here differs from the one expected on screen, so the order of listing cannot be
    // what places the buttons.
    request.buttons
        = { TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbAll, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbYes };
    std::vector<std::string> captions;
    std::string title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    const int answer = RunRealBox(request, [&](QMessageBox& box) {
        captions = Captions(box);
        title = box.windowTitle().toStdString();
        icon = box.icon();
        ButtonNamed(box, "&All")->click();
    });
    EXPECT_EQ(answer, mrAll);
    EXPECT_EQ(captions, (std::vector<std::string> { "&Yes", "&No", "Cancel", "&All" }));
    EXPECT_EQ(title, "Velmora Works");
    EXPECT_EQ(icon, QMessageBox::Question);
}

TEST(QtMessageBox, EscapeAnswers)
{
    // Escape answers Cancel if that button is there and No if only Yes and No are; a lone button
    // gives its own answer, even OK.
    const struct {
        TMsgDlgButtons buttons;
        int expected;
    } cases[] = {
        { { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel }, mrCancel },
        { { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo }, mrNo },
        { { TMsgDlgBtn::mbOK }, mrOk },
        { { TMsgDlgBtn::mbCancel }, mrCancel },
    };
    for (const auto& c : cases) {
        MessageBoxRequest request;
        request.text = "Question";
        request.kind = TMsgDlgType::mtWarning;
        request.buttons = c.buttons;
        request.caption = "Setup";
        EXPECT_EQ(RunRealBox(request, PressEscape), c.expected) << c.buttons.size() << " buttons";
    }
}

// A disk prompt lets a person put the next disk of the set in from inside the box, then
// answer OK as before.
TEST(QtMessageBox, DiskPromptChangesTheDisk)
{
    TempDrives drives;
    drives.MapRemovableSet('A', { "DISK1", "DISK2" });
    ASSERT_EQ(DosNamespace::Instance().InsertedDisk('A'), 0);
    MessageBoxRequest request;
    request.text = "File A:X.DA_ not found. Insert disk 2 and click OK.";
    request.buttons = { TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbIgnore };
    request.diskDrive = 'A';
    int insertedWhenOk = -1;
    const int answer = RunRealBox(request, [&](QMessageBox& box) {
        // The click on "Change disk" at the end blocks in the chooser's own loop, so the chooser's
        // answer must be queued before it. The click on OK is queued in turn, so that the chooser
        // can close and the disk can change first.
        QTimer::singleShot(0, [&] {
            auto* chooser = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (chooser == nullptr) {
                ADD_FAILURE() << "no disk chooser came up";
                return;
            }
            chooser->setTextValue("Disk 2 (DISK2)");
            chooser->accept();
            // The captures are named because this runs after the enclosing callback has returned;
            // both variables still live, since the box is open until the click.
            QTimer::singleShot(0, [&box, &insertedWhenOk] {
                insertedWhenOk = DosNamespace::Instance().InsertedDisk('A');
                ButtonNamed(box, "OK")->click();
            });
        });
        ButtonNamed(box, "Change &disk...")->click();
    });
    // Disks are counted from 0, so index 1 is the one the chooser calls "Disk 2".
    EXPECT_EQ(insertedWhenOk, 1);
    EXPECT_EQ(answer, mrOk);
}

// A short text still gives a box wide enough for its caption in the title bar.
TEST(QtMessageBox, ShortTextLeavesRoomForTheCaption)
{
    MessageBoxRequest request;
    request.text = "File(s) converted";
    request.caption = "Pictavine";
    request.buttons = { TMsgDlgBtn::mbOK };
    RunRealBox(request, [](QMessageBox& box) {
        // Pending layout and resize events must be handled before the width is measured.
        QApplication::processEvents();
        // The caption in bold, the frame's icon and three buttons, inside the box's margins.
        QFont bold = box.font();
        bold.setBold(true);
        const QMargins margins = box.layout()->contentsMargins();
        EXPECT_GE(box.width(),
            QFontMetrics(bold).horizontalAdvance("Pictavine") + 4 * 24 + margins.left()
                + margins.right());
        // Without this click the box would stay open and RunRealBox would not return.
        box.buttons().front()->click();
    });
}
