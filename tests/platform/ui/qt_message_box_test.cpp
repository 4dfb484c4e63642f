/*
 * Runs real modal Qt message boxes with no person present. RunRealBox queues an action, then makes
 * the blocking call; the action runs inside the box's own event loop, reads or works the box, and
 * has to close it for the call to return. The tests check captions, answers and width this way,
 * and for the disk prompt also what the drive holds afterwards. Anything wanted from a box is
 * copied out while it is still up.
 */
#include "platform/dos/dos_namespace.h"
#include "platform/ui/application.h"
#include "platform/ui/disk_chooser.h"
#include "platform/ui/ui_service.h"
#include "tests/support/image_tools.h"
#include "tests/support/temp_drives.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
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
    // Null selects the real service; the one set before is kept and put back after the answer.
    UiService* previous = SetUiService(nullptr);
    // Queued before the call below, which blocks: a zero timer fires once an event loop runs, and
    // by then that is the box's.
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
    // Sorted by position, as the order of buttons() need not be the order on screen.
    std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    std::vector<std::string> captions;
    for (QAbstractButton* b : buttons)
        captions.push_back(b->text().toStdString());
    return captions;
}

void PressEscape(QMessageBox& box)
{
    // Sent straight to the box, so the test does not depend on which window has the keyboard
    // focus.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&box, &key);
}

// The caption must match in full, with its ampersand: "&All" but plain "Cancel". Gives nullptr
// when none does.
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
    // The request below sets no caption, so this title is the one the box should show.
    Application::SetTitle("Velmora Works");
    MessageBoxRequest request;
    request.text = "Overwrite?";
    request.kind = TMsgDlgType::mtConfirmation;
    // Not the order expected on screen, which is Yes, No, Cancel, All.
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
    // Esc answers Cancel where there is one, else No, and a lone OK answers as itself.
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

// What a person does at "Insert disk 2 and click OK" in the real box, with the two disks of
// the set (and a folder of their own) at hand, and what the drive holds afterwards.
TEST(QtMessageBox, DiskPromptPutsInTheDiskAPersonMeans)
{
    // The Chooser acts first open the disk chooser from the prompt and then work that second
    // dialog.
    enum class Act { Ok, Cancel, ChooserOk, ChooserCancelThenCancel, ChooserFolder, ChooserImage };
    const struct {
        const char* what;
        int askedDisk;
        Act act;
        int answer;
        int insertedAfter; // index into the set, -1: empty
        // True for a picked image as well: either one joins the set as its third disk.
        bool folderInSet;
    } cases[] = {
        { "OK puts the disk asked for in", 2, Act::Ok, mrOk, 1, false },
        { "OK for a disk the set has not", 3, Act::Ok, mrOk, 0, false },
        { "Cancel leaves the drive", 2, Act::Cancel, mrCancel, 0, false },
        { "the chooser offers the disk asked for; its OK goes on", 2, Act::ChooserOk, mrOk, 1,
            false },
        { "the chooser's Cancel goes back to the prompt", 2, Act::ChooserCancelThenCancel, mrCancel,
            0, false },
        { "a folder picked as the disk", 3, Act::ChooserFolder, mrOk, 2, true },
        { "a disk image picked as the disk", 3, Act::ChooserImage, mrOk, 2, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDrives drives;
        // The drive starts with DISK1 in, so an insertedAfter of 0 means nothing was changed.
        drives.MapRemovableSet('A', { "DISK1", "DISK2" });
        const std::filesystem::path own = drives.Base() / "my disk 3";
        std::filesystem::create_directories(own);
        // Answers at once in place of a dialog that would wait for a person.
        SetDiskFolderPicker([own](QWidget*) { return std::optional(own); });
        // A FAT floppy image: its boot sector and one FAT cluster are all a reader needs.
        const std::filesystem::path ownImage = drives.Base() / "DISK3.IMG";
        // Only this case needs mformat, so the others do not depend on the tool.
        if (c.act == Act::ChooserImage) {
            IMAGE_TOOL_OR_SKIP("mformat");
            MakeFloppy(ownImage, {}, "DISK3");
        }
        SetDiskImagePicker([ownImage](QWidget*) { return std::optional(ownImage); });
        MessageBoxRequest request;
        request.text = "File A:X.DA_ not found. Insert disk " + std::to_string(c.askedDisk)
            + " and click OK.";
        request.buttons = { TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbIgnore };
        request.diskDrive = 'A';
        request.diskNumber = c.askedDisk;
        std::string preselected;
        int shown = 0;
        const int answer = RunRealBox(request, [&](QMessageBox& box) {
            ++shown;
            const auto inChooser = [&](std::function<void(QDialog&)> work) {
                // Queued before the click below, because the click does not return while the
                // chooser is up. The box is held by reference, as it stays alive beneath the
                // chooser.
                QTimer::singleShot(0, [&box, work] {
                    auto* chooser = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                    // Had the chooser not opened, the active dialog could be the message box
                    // itself, so the name is checked too. Rejecting the box then ends the case
                    // with a failure instead of a hang.
                    if (chooser == nullptr || chooser->objectName() != "diskChooser") {
                        ADD_FAILURE() << "no disk chooser came up";
                        box.reject();
                        return;
                    }
                    work(*chooser);
                });
                ButtonNamed(box, "Change &disk...")->click();
            };
            switch (c.act) {
            case Act::Ok:
                ButtonNamed(box, "OK")->click();
                break;
            case Act::Cancel:
                ButtonNamed(box, "Cancel")->click();
                break;
            case Act::ChooserOk:
                inChooser([&](QDialog& chooser) {
                    // Read before accept(), while the chooser still shows the disk it offers.
                    preselected = chooser.findChild<QComboBox*>()->currentText().toStdString();
                    chooser.accept();
                });
                break;
            case Act::ChooserCancelThenCancel:
                inChooser([&](QDialog& chooser) {
                    chooser.reject();
                    // Cancel waits for a later turn of the event loop, so that this callback has
                    // returned and the chooser can close before the prompt is worked again.
                    QTimer::singleShot(0, [&box] { ButtonNamed(box, "Cancel")->click(); });
                });
                break;
            case Act::ChooserFolder:
            case Act::ChooserImage:
                // Nothing here accepts the chooser or the box: picking a folder or image must by
                // itself carry through to the OK answer.
                inChooser([&c](QDialog& chooser) {
                    const QString wanted = c.act == Act::ChooserFolder ? "&Folder..." : "I&mage...";
                    for (QPushButton* b : chooser.findChildren<QPushButton*>())
                        if (b->text() == wanted)
                            b->click();
                });
                break;
            }
        });
        // Both pickers are cleared, or later boxes would still be given this case's paths.
        SetDiskFolderPicker(nullptr);
        SetDiskImagePicker(nullptr);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(shown, 1) << "the box came up once";
        DosNamespace& dos = DosNamespace::Instance();
        EXPECT_EQ(dos.InsertedDisk('A'), c.insertedAfter);
        // Two disks to start with, three once a folder or image has been picked; the new one is
        // last, at index 2.
        EXPECT_EQ(dos.DiskSet('A').size(), c.folderInSet ? 3u : 2u);
        if (c.folderInSet) {
            // Compares the files themselves, so two spellings of one path still match.
            EXPECT_TRUE(std::filesystem::equivalent(
                dos.DiskSet('A').back(), c.act == Act::ChooserImage ? ownImage : own));
        }
        if (c.act == Act::ChooserImage) {
            EXPECT_TRUE(dos.IsImageDrive('A'));
            EXPECT_EQ(dos.VolumeLabel('A'), "DISK3");
        }
        if (c.act == Act::ChooserOk) {
            EXPECT_EQ(preselected, "Disk 2 (DISK2)");
        }
    }
}

// Closing a question from its frame, or Esc, gives the safe answer it names, its default too.
TEST(QtMessageBox, CloseAnswerIsTheDefault)
{
    MessageBoxRequest request;
    request.text = "Undo?";
    request.kind = TMsgDlgType::mtConfirmation;
    request.buttons = { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo };
    // Without this, Esc on a Yes and No box answers No, as EscapeAnswers shows; here it must turn
    // to Yes.
    request.closeAnswer = TMsgDlgBtn::mbYes;
    EXPECT_EQ(RunRealBox(request, PressEscape), mrYes);
    EXPECT_EQ(RunRealBox(request, [](QMessageBox& box) { box.close(); }), mrYes);
    std::string defaultCaption;
    // A button clicked directly still gives its own answer, whatever the default is.
    EXPECT_EQ(RunRealBox(request,
                  [&](QMessageBox& box) {
                      defaultCaption = box.defaultButton()->text().toStdString();
                      ButtonNamed(box, "&No")->click();
                  }),
        mrNo);
    EXPECT_EQ(defaultCaption, "&Yes");
}

// A short text still gives a box wide enough for its caption in the title bar.
TEST(QtMessageBox, ShortTextLeavesRoomForTheCaption)
{
    MessageBoxRequest request;
    request.text = "File(s) converted";
    request.caption = "Pictavine";
    request.buttons = { TMsgDlgBtn::mbOK };
    RunRealBox(request, [](QMessageBox& box) {
        // Lets pending layout and resize events finish before the width is measured.
        QApplication::processEvents();
        // The caption in bold, the frame's icon and three buttons, inside the box's margins.
        QFont bold = box.font();
        bold.setBold(true);
        const QMargins margins = box.layout()->contentsMargins();
        // The icon and three buttons count as 24 pixels each, so the box needs 96 pixels plus the
        // bold caption and both side margins.
        EXPECT_GE(box.width(),
            QFontMetrics(bold).horizontalAdvance("Pictavine") + 4 * 24 + margins.left()
                + margins.right());
        // The box has to be closed here, or RunRealBox would not return.
        box.buttons().front()->click();
    });
}
