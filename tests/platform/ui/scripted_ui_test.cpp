/*
 * Tests the scripted service that other tests rely on. While a ScriptedUi lives it is the current
 * UI service, answering dialogs from a queue of expectations and recording the message boxes. An
 * unexpected, wrong or missing dialog must fail the running test, so those cases wrap the call in
 * EXPECT_NONFATAL_FAILURE, which catches the failure and checks its text.
 */
#include "platform/ui/application.h"
#include "tests/support/scripted_ui.h"

#include <QDialog>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

TEST(ScriptedUi, RecordsBoxesAndAnswersInOrder)
{
    Application::SetTitle("Velmora Works");
    ScriptedUi ui;
    ui.ExpectBox(mrYes, [](const MessageBoxRequest& r) { EXPECT_EQ(r.text, "Replace?"); });
    ui.ExpectBox(mrOk);
    EXPECT_EQ(MessageDlg(
                  "Replace?", TMsgDlgType::mtConfirmation, { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo }),
        mrYes);
    ShowMessage("Files have been copied");

    ASSERT_EQ(ui.Boxes().size(), 2u);
    const MessageBoxRequest& first = ui.Boxes()[0];
    EXPECT_EQ(first.kind, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(first.buttons, (TMsgDlgButtons { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo }));
    EXPECT_EQ(first.caption, "Velmora Works");
    // ShowMessage names neither kind nor buttons, so the request arrives as mtCustom with OK
    // alone.
    const MessageBoxRequest& plain = ui.Boxes()[1];
    EXPECT_EQ(plain.kind, TMsgDlgType::mtCustom);
    EXPECT_EQ(plain.buttons, (TMsgDlgButtons { TMsgDlgBtn::mbOK }));
    EXPECT_EQ(ui.Texts(), (std::vector<std::string> { "Replace?", "Files have been copied" }));
}

TEST(ScriptedUi, AnswersDialogsAndDrivesModalForms)
{
    ScriptedUi ui;
    ui.ExpectDirectory("C:\\TARGET");
    // The empty answer plays a person who cancels the dialog; the callback looks at the request as
    // it comes in.
    ui.ExpectFile(std::nullopt, [](const FileDialogRequest& r) { EXPECT_EQ(r.defaultExt, "ICO"); });
    ui.ExpectModal([](QDialog& form) {
        EXPECT_EQ(form.windowTitle(), "Destination");
        return mrOk;
    });
    EXPECT_EQ(Ui().SelectDirectory("C:\\"), "C:\\TARGET");
    FileDialogRequest request;
    request.defaultExt = "ICO";
    EXPECT_EQ(Ui().ChooseFile(request), std::nullopt);
    QDialog form;
    form.setWindowTitle("Destination");
    EXPECT_EQ(Ui().ShowModal(form), mrOk);
    // The callback's answer must also be stored in the form, for code that reads result() after
    // ShowModal.
    EXPECT_EQ(form.result(), mrOk);
}

TEST(ScriptedUi, UnexpectedBoxFailsTheTestAndAnswersCancel)
{
    ScriptedUi ui;
    int answer = 0;
    EXPECT_NONFATAL_FAILURE(
        answer = MessageDlg("Disk full", TMsgDlgType::mtWarning, { TMsgDlgBtn::mbOK }),
        "Unexpected warning box \"Disk full\"");
    // Cancel is the answer even though the box offered only OK.
    EXPECT_EQ(answer, mrCancel);
    EXPECT_EQ(ui.Texts(), std::vector<std::string> { "Disk full" });
}

TEST(ScriptedUi, WrongKindOfDialogFails)
{
    ScriptedUi ui;
    ui.ExpectBox(mrOk);
    EXPECT_NONFATAL_FAILURE(
        EXPECT_EQ(Ui().SelectDirectory("C:\\"), std::nullopt), "while a message box was expected");
    // The wrong dialog did not use up the expected box, so it is shown here; otherwise the
    // leftover would fail the test when ui is destroyed.
    ShowMessage("done");
}

TEST(ScriptedUi, LeftoverExpectationFailsAndPreviousServiceComesBack)
{
    ScriptedUi outer;
    // The leftover is reported when inner is destroyed, so its whole life has to lie inside the
    // macro.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedUi inner;
            EXPECT_EQ(&Ui(), &inner);
            inner.ExpectBox(mrOk);
        },
        "Expected a message box that was never shown");
    EXPECT_EQ(&Ui(), &outer);
}
