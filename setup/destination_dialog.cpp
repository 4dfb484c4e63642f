/*
 * Asks for the destination directory, creates it with its listed subfolders, and expands path
 * placeholders for the later stages. OK first checks and creates the directory, then the
 * subfolders, and only then closes the dialog with mrOk, on which the install starts. The other
 * ways out record an outcome in the run before the dialog returns mrCancel. The edit box itself
 * stays the store of the destination, so the dialog must outlive every stage that calls
 * DestinationDir or ExpandPath.
 */
#include "setup/destination_dialog.h"

#include "platform/dos/dos_namespace.h"
#include "platform/graphics/canvas.h"
#include "platform/text/text.h"
#include "platform/ui/ui_service.h"
#include "setup/backdrop.h"
#include "setup/file_copy.h"
#include "setup/journal.h"
#include "setup/messages.h"
#include "setup/setup_list.h"
#include "setup/setup_run.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>

namespace {
const char* const kSubdirError = "Error creating destination directory tree. Click Cancel to abort";

std::string replaceFirstPlaceholder(
    const std::string& text, const char* placeholder, const std::string& value)
{
    // The search runs on an upper-cased copy while the replacement is made in the original, so
    // "%i" is found too and the rest of the text keeps its case.
    const std::size_t at = UpperAscii(text).find(placeholder);
    if (at == std::string::npos)
        return text;
    std::string result = text;
    result.replace(at, 2, value);
    return Cut255(result);
}
}

TDestDirEdit::TDestDirEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setMaxLength(kMaxDestDirChars);
    // The edit holds capitals only, whether typed, pasted or set.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        const int cursor = cursorPosition();
        // setText raises textChanged again; that second call finds only capitals and returns,
        // which ends the recursion. It also moves the cursor to the end, hence the saved position.
        setText(upper);
        setCursorPosition(cursor);
    });
}

std::string TDestDirEdit::Text() const
{
    return text().toStdString();
}

void TDestDirEdit::SetText(const std::string& text)
{
    setText(QString::fromStdString(text));
}

void TDestDirEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    // Only a key event that yields exactly one character is put to the filter; pasted text reaches
    // the edit without passing it character by character.
    if (typed.size() == 1 && OnKeyPress && !OnKeyPress(typed.at(0).unicode())) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

TfrmDirSelect::TfrmDirSelect(SetupRun& run, QWidget* parent)
    : QDialog(parent)
    , run_(run)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(370, 129);
    setFont(TFont().ToQFont());
    setWindowTitle("Select Directories");

    labCaption = new QLabel("Choose the destination drive / directory:", this);
    labCaption->setGeometry(12, 8, 349, 16);
    labCaption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setGeometry(8, 28, 353, 49);
    edtDestDir = new TDestDirEdit(GroupBox1);
    edtDestDir->setGeometry(8, 16, 337, 24);
    edtDestDir->OnKeyPress = [this](char32_t key) { return edtDestDirKeyPress(key); };

    btnOK = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "&OK", this);
    btnOK->setGeometry(86, 88, 89, 33);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });

    btnCancel
        = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), "&Cancel", this);
    btnCancel->setGeometry(194, 88, 89, 33);
    // Without this, Cancel would become the default button whenever it has the focus; so Enter
    // keeps meaning OK.
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    setTabOrder(edtDestDir, btnOK);
    setTabOrder(btnOK, btnCancel);
}

void TfrmDirSelect::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance on restoring the window.
    // Running FormShow for those would overwrite a typed directory with the default.
    if (!event->spontaneous())
        FormShow();
}

void TfrmDirSelect::FormShow()
{
    edtDestDir->SetText(ReadSetupValue("Options", "DefaultDir", std::string()));
    edtDestDir->setFocus();
}

bool TfrmDirSelect::edtDestDirKeyPress(char32_t key)
{
    return key != U' ';
}

void TfrmDirSelect::btnCancelClick()
{
    Abandon(SetupOutcome::Cancelled);
}

void TfrmDirSelect::Abandon(SetupOutcome why)
{
    // Set before anything closes: StartSetup puts Cancelled in only where the outcome is still
    // None, so a reason given here survives.
    run_.RunOutcome = why;
    if (run_.frmMain)
        run_.frmMain->close();
    // It has to be done() and not reject(): reject() is overridden to come back here through
    // btnCancelClick and would recurse without end.
    done(mrCancel);
}

void TfrmDirSelect::reject()
{
    btnCancelClick();
}

void TfrmDirSelect::btnOKClick()
{
    // A rejected directory leaves the dialog open for another try, whereas a failing subfolder
    // below ends it.
    if (!CheckDestination())
        return;
    if (CreateSubdirs()) {
        done(mrOk);
        return;
    }
    // Not the person's Cancel: scripts must tell the failure from it.
    run_.RunOutcome = SetupOutcome::DestinationError;
    // The backdrop is not closed here as in Abandon; StartSetup closes it once the modal dialog
    // has returned.
    done(mrCancel);
}

bool TfrmDirSelect::CheckDestination()
{
    const std::string dir = edtDestDir->Text();
    if (dir.empty()) {
        MessageDlg(
            run_.MsgTable[Msg::NoDirectoryGiven], TMsgDlgType::mtInformation, { TMsgDlgBtn::mbOK });
        edtDestDir->setFocus();
        return false;
    }
    // The journal is told before the folder is made, so no folder comes into being that it has not
    // heard of.
    JournalFolder(run_, dir);
    const int code = DosNamespace::Instance().CreateDirectory(dir);
    if (code == ERROR_SUCCESS)
        return true;
    // This code is taken to mean that the directory is already there: Yes installs into it, No
    // returns to the edit box.
    if (code == ERROR_ACCESS_DENIED) {
        const int answer = MessageDlg(run_.MsgTable[Msg::DirectoryExists],
            TMsgDlgType::mtConfirmation, { TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo });
        if (answer == mrYes)
            return true;
        edtDestDir->setFocus();
        return false;
    }
    // The directory stands in the parentheses and once more after the colon.
    MessageDlg(
        Cut255(FillMessage(run_.MsgTable[Msg::DirectoryNotCreated], dir, std::string()) + dir),
        TMsgDlgType::mtWarning, { TMsgDlgBtn::mbOK });
    edtDestDir->setFocus();
    return false;
}

// With C:\APP as destination and BIN as entry this creates C:\APP\BIN. A subfolder that already
// exists is accepted without a question. The first unusable entry ends the loop, and the folders
// made before it stay. An empty entry is refused here, although IsRelativeSubdir accepts one as
// the destination itself.
bool TfrmDirSelect::CreateSubdirs()
{
    std::string base = edtDestDir->Text();
    if (base.empty() || base.back() != '\\')
        base += '\\';
    for (const std::string& subdir : run_.SubdirNames) {
        // Only folders below the destination, as for the [FileList] folders.
        if (subdir.empty() || !IsRelativeSubdir(subdir)) {
            MessageDlg(kSubdirError, TMsgDlgType::mtInformation, { TMsgDlgBtn::mbCancel });
            return false;
        }
        // One level each: a nested entry needs its parent listed before it.
        JournalFolder(run_, base + subdir);
        const int code = DosNamespace::Instance().CreateDirectory(base + subdir);
        if (code != ERROR_SUCCESS && code != ERROR_ACCESS_DENIED) {
            MessageDlg(kSubdirError, TMsgDlgType::mtInformation, { TMsgDlgBtn::mbCancel });
            return false;
        }
    }
    return true;
}

std::string DestinationDir(const SetupRun& run)
{
    return run.frmDirSelect ? run.frmDirSelect->edtDestDir->Text() : std::string();
}

std::string ExpandPath(const SetupRun& run, const std::string& Text)
{
    std::string destination = DestinationDir(run);
    if (!destination.empty() && destination.back() == '\\')
        destination.pop_back();
    std::string s = replaceFirstPlaceholder(Text, "%I", destination);
    s = replaceFirstPlaceholder(s, "%W", GetWindowsDirectory());
    s = replaceFirstPlaceholder(s, "%S", GetSystemDirectory());
    return Cut255(s);
}
