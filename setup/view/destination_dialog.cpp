/*
 * Asks for the install directory in a fixed-size dialog whose edit keeps its text in capitals.
 * Offer stores the suggestion and the check and resets the answer; showing the dialog then copies
 * the suggestion into the edit, so Offer has to come first. OK hands the edit's text to the check,
 * whose verdict closes the dialog or leaves it open for another try, while Cancel and Esc both end
 * in btnCancelClick. A caller needs Answer besides the dialog result, because a failed check and a
 * cancel close with the same result.
 */
#include "setup/view/destination_dialog.h"

#include "platform/graphics/canvas.h"
#include "setup/run/messages.h"
#include "setup/run/setup_run.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>

namespace {
// The dialog's buttons carry an accelerator on their first letter, as they always did.
QString withAccelerator(const std::string& caption)
{
    const QString text = QString::fromStdString(caption);
    // A caption that brings its own ampersand keeps it: "OK" becomes "&OK", but "E&xit" stays as
    // it is.
    return text.contains('&') ? text : "&" + text;
}
}

TDestDirEdit::TDestDirEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setMaxLength(kMaxDestDirChars);
    // The edit holds capitals only, whether typed, pasted or set.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        // The setText below emits textChanged again; that nested call finds the text already in
        // capitals and returns here, which ends the recursion.
        if (upper == text)
            return;
        // setText moves the cursor to the end, so without saving its place a letter typed in the
        // middle would send the next one to the end.
        const int cursor = cursorPosition();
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
    // Keys without text, such as the arrows, skip the filter. Backspace does reach it, since its
    // text is one control character, so a filter must let through whatever it does not mean to
    // drop.
    if (typed.size() == 1 && OnKeyPress && !OnKeyPress(typed.at(0).unicode())) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

TfrmDirSelect::TfrmDirSelect(QWidget* parent)
    : QDialog(parent)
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
    // A screen reader names the edit by its caption (Qt's line edit takes no name from a buddy).
    labCaption->setBuddy(edtDestDir);
    edtDestDir->setAccessibleName(labCaption->text());

    // The buttons' icons come later (Prepare, or the first show): looking them up here
    // would hold up the first window setup draws, the backdrop.
    btnOK = new QPushButton("&OK", this);
    btnOK->setGeometry(86, 88, 89, 33);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });

    btnCancel = new QPushButton("&Cancel", this);
    btnCancel->setGeometry(194, 88, 89, 33);
    // With auto-default off, OK stays the default button even while Cancel has the focus.
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    setTabOrder(edtDestDir, btnOK);
    setTabOrder(btnOK, btnCancel);
}

void TfrmDirSelect::showEvent(QShowEvent* event)
{
    LoadIcons();
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when the window is restored;
    // filling the edit again then would overwrite what was typed.
    if (!event->spontaneous())
        FormShow();
}

void TfrmDirSelect::Prepare()
{
    LoadIcons();
    ensurePolished();
    // Called for its side effect: asking for the id makes the native window.
    winId();
}

void TfrmDirSelect::LoadIcons()
{
    // OK's icon stands for both. Once it is set, later shows skip the lookup; if the style has
    // none, each show tries again.
    if (!btnOK->icon().isNull())
        return;
    btnOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    btnCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
}

void TfrmDirSelect::ApplyCaptions(const TMessageTable& table)
{
    setWindowTitle(QString::fromStdString(table[Msg::DirSelectCaption]));
    labCaption->setText(QString::fromStdString(table[Msg::DirSelectPrompt]));
    // The accessible name is a copy of the label's text, so it must be set again whenever the
    // caption changes.
    edtDestDir->setAccessibleName(labCaption->text());
    btnOK->setText(withAccelerator(ButtonCaption(TMsgDlgBtn::mbOK)));
    btnCancel->setText(withAccelerator(ButtonCaption(TMsgDlgBtn::mbCancel)));
}

void TfrmDirSelect::Offer(
    std::string suggested, std::function<DestinationCheck(const std::string&)> check)
{
    suggested_ = std::move(suggested);
    check_ = std::move(check);
    // The dialog is reused, so an answer left from an earlier question must not survive into this
    // one.
    answer_ = DestinationAnswer::Cancelled;
    setResult(mrNone);
}

void TfrmDirSelect::FormShow()
{
    edtDestDir->SetText(suggested_);
    edtDestDir->setFocus();
}

bool TfrmDirSelect::edtDestDirKeyPress(char32_t key)
{
    return key != U' ';
}

void TfrmDirSelect::btnCancelClick()
{
    answer_ = DestinationAnswer::Cancelled;
    done(mrCancel);
}

void TfrmDirSelect::reject()
{
    // The base reject is not called: btnCancelClick records the answer and closes through done,
    // which does not come back here.
    btnCancelClick();
}

void TfrmDirSelect::btnOKClick()
{
    switch (check_ ? check_(edtDestDir->Text()) : DestinationCheck::Accepted) {
    case DestinationCheck::Accepted:
        answer_ = DestinationAnswer::Chosen;
        done(mrOk);
        return;
    case DestinationCheck::Failed:
        answer_ = DestinationAnswer::Failed;
        // Same result as a cancel; only answer_ tells the two apart.
        done(mrCancel);
        return;
    case DestinationCheck::Again:
        break;
    }
    // Reached only for Again: the refused text stays in the edit, ready to be corrected.
    edtDestDir->setFocus();
}
