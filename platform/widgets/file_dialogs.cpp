/*
 * Asks the user for a file name to open or save and turns the answer into a full DOS name. Execute
 * packs the component's settings into a request for the UI service; RunFileDialog, once installed
 * there, answers such a request with a TFileDialog. Inside the dialog the drive box, directory
 * list, file list and filter box drive each other through pointers and callbacks set in the
 * constructor. The typed text is judged in accept, which either changes what is listed and stays
 * open or stores result_ and closes. Both paths share the extension rules and the length limit.
 */
#include "platform/widgets/file_dialogs.h"

#include "platform/dos/dos_namespace.h"
#include "platform/dos/dos_path.h"
#include "platform/text/text.h"
#include "platform/widgets/directory_list_box.h"
#include "platform/widgets/drive_combo_box.h"
#include "platform/widgets/file_list_box.h"
#include "platform/widgets/filter_combo_box.h"
#include "platform/widgets/minimize_name.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <exception>

namespace {

bool filedlg_IsMask(const std::string& text)
{
    return text.find_first_of("*?") != std::string::npos;
}

// The folder part of a full name: "C:\A\B.ICO" -> "C:\A", "C:\B.ICO" -> "C:\".
std::string filedlg_Folder(const std::string& full)
{
    return DosParentFolder(full);
}

}

std::string AddDefaultExtension(const std::string& name, const std::string& defaultExt)
{
    if (defaultExt.empty() || name.empty())
        return name;
    // Only a name without an extension is extended: "ICON" with "ICO" becomes "ICON.ICO", while
    // "ICON.BMP" stays as it is.
    if (!DosExtension(name).empty())
        return name;
    return name + "." + defaultExt;
}

std::string DefaultExtensionFor(const std::string& filter, int index, const std::string& defaultExt)
{
    if (defaultExt.empty() || index < 1)
        return defaultExt;
    // The masks are the even fields of "caption|mask|caption|mask".
    std::size_t start = 0;
    // Skips 2 * index - 1 bars to reach the mask. In "EXE files|*.EXE|All files|*.*", index 1
    // passes one bar and stops at "*.EXE"; index 2 passes three and stops at "*.*". Too few bars
    // leave start at npos.
    for (int field = 1; field < 2 * index && start != std::string::npos; ++field) {
        start = filter.find('|', start);
        if (start != std::string::npos)
            ++start;
    }
    if (start == std::string::npos)
        return defaultExt;
    // For the last field find returns npos, and substr cuts the oversized length at the end of the
    // string.
    const std::string mask = filter.substr(start, filter.find('|', start) - start);
    // Accepts "*.EXE" but not "*.", "*.*" or "*.BMP;*.ICO", as none of these names a single
    // extension.
    if (!mask.starts_with("*.") || mask.size() == 2
        || mask.find_first_of("*?;. ", 2) != std::string::npos)
        return defaultExt;
    return mask.substr(2);
}

bool TCommonFileDialog::Execute()
{
    FileDialogRequest request;
    request.save = save_;
    request.filter = Filter;
    request.filterIndex = FilterIndex;
    request.fileName = FileName;
    request.initialDir = InitialDir;
    request.defaultExt = DefaultExt;
    request.title = Title.empty() ? (save_ ? "Save As" : "Open") : Title;
    // Preset so that the old type stands if whoever answers the request does not write an index.
    int chosenType = FilterIndex;
    request.chosenFilterIndex = &chosenType;
    const std::optional<std::string> chosen = Ui().ChooseFile(request);
    if (!chosen || chosen->empty())
        return false;
    // Kept for the next use, as the last name is.
    FilterIndex = chosenType;
    const std::string name
        = AddDefaultExtension(*chosen, DefaultExtensionFor(Filter, chosenType, DefaultExt));
    // Measured after the extension is added, since that can push the name over the limit. FileName
    // then keeps its former value.
    if (CharCount(name) > kMaxDialogFileName)
        return false;
    FileName = name;
    // The old dialogs left the chosen file's folder current.
    DosNamespace& ns = DosNamespace::Instance();
    const std::string folder = filedlg_Folder(ns.FullPath(name));
    if (!folder.empty() && ns.DirectoryExists(folder))
        ns.SetCurrentDir(folder);
    return true;
}

TFileDialog::TFileDialog(const FileDialogRequest& request, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , request_(request)
{
    setWindowTitle(QString::fromStdString(
        request.title.empty() ? (request.save ? "Save As" : "Open") : request.title));
    setFixedSize(412, 240);

    auto* nameCaption = new QLabel(QStringLiteral("File &Name:"), this);
    nameCaption->setGeometry(8, 6, 140, 16);
    FileNameEdit = new QLineEdit(this);
    FileNameEdit->setGeometry(8, 22, 144, 22);
    FileNameEdit->setMaxLength(static_cast<int>(kMaxDialogFileName));
    nameCaption->setBuddy(FileNameEdit);
    FileList = new TFileListBox(this);
    FileList->setGeometry(8, 48, 144, 132);

    auto* dirCaption = new QLabel(QStringLiteral("&Directories:"), this);
    dirCaption->setGeometry(162, 6, 150, 16);
    DirLabel = new QLabel(this);
    DirLabel->setGeometry(162, 24, 150, 16);
    DirList = new TDirectoryListBox(this);
    DirList->setGeometry(162, 48, 150, 132);
    dirCaption->setBuddy(DirList);

    auto* typeCaption = new QLabel(
        QString::fromUtf8(request.save ? "Save File as &Type:" : "List Files of &Type:"), this);
    typeCaption->setGeometry(8, 186, 144, 16);
    FilterCombo = new TFilterComboBox(this);
    FilterCombo->setGeometry(8, 204, 144, 24);
    typeCaption->setBuddy(FilterCombo);

    auto* driveCaption = new QLabel(QStringLiteral("Dri&ves:"), this);
    driveCaption->setGeometry(162, 186, 150, 16);
    DriveCombo = new TDriveComboBox(this);
    DriveCombo->setGeometry(162, 204, 150, 24);
    driveCaption->setBuddy(DriveCombo);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setGeometry(322, 22, 82, 27);
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setGeometry(322, 56, 82, 27);
    connect(OKButton, &QPushButton::clicked, this, &TFileDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // The two boxes point at each other: a drive pick moves the directory list, and a folder
    // change updates the drive shown. ShowDrive does not call back into the list, which ends the
    // loop.
    DriveCombo->DirList = DirList;
    DirList->DriveCombo = DriveCombo;
    DirList->FileList = FileList;
    DirList->OnChange = [this] { ShowPath(); };
    // The index check covers an OnClick that arrives when the list has no current item.
    FileList->OnClick = [this] {
        if (FileList->ItemIndex() >= 0)
            FileNameEdit->setText(QString::fromStdString(FileList->Item(FileList->ItemIndex())));
    };
    connect(FileList, &QListWidget::itemDoubleClicked, this, [this] { accept(); });

    FilterCombo->SetFilter(request.filter);
    // Assigned after SetFilter, so filling the box cannot reach this handler.
    FilterCombo->OnChange = [this] {
        mask_ = FilterCombo->Mask();
        FileNameEdit->setText(QString::fromStdString(mask_));
    };

    // Start in the folder of the initial name when it has one, else in the initial
    // directory, else in the current one.
    DosNamespace& ns = DosNamespace::Instance();
    std::string name = request.fileName;
    std::string start = request.initialDir;
    // "C:\PICS\A.ICO" starts in C:\PICS with just "A.ICO" in the edit. If that folder does not
    // exist, the initial directory is kept, but the name still loses its path.
    if (const std::string given = ExtractFilePath(name); !given.empty()) {
        const std::string folder = ns.FullPath(given);
        if (!folder.empty() && ns.DirectoryExists(folder))
            start = folder;
        name = ExtractFileName(name);
    }
    OpenFolder(start.empty() || !ns.DirectoryExists(start) ? ns.CurrentDir() : start);
    DriveCombo->ShowDrive(DirList->Drive());

    if (!request.filter.empty()) {
        FilterCombo->FileList = FileList;
        // Turns the 1-based filter index into a 0-based row; one that is out of range selects the
        // first type.
        const int index = request.filterIndex - 1;
        FilterCombo->SetItemIndex(index >= 0 && index < FilterCombo->count() ? index : 0);
    }
    // A mask given as the initial name takes precedence over the one from the filter box.
    if (filedlg_IsMask(name))
        SetMask(name);
    else
        FileList->SetMask(mask_);
    // Set after the filter row is selected, because the filter's OnChange writes its mask into the
    // same edit.
    FileNameEdit->setText(QString::fromStdString(name.empty() ? mask_ : name));
    FileNameEdit->selectAll();
    ShowPath();
}

void TFileDialog::ShowPath()
{
    // Lower case is for the label only; the directory list keeps the real spelling.
    const std::string path = QString::fromStdString(DirList->Directory()).toLower().toStdString();
    DirLabel->setText(QString::fromStdString(
        MinimizeName(path, DirLabel->fontMetrics(), DirLabel->contentsRect().width())));
}

void TFileDialog::SetMask(const std::string& mask)
{
    mask_ = mask;
    FileList->SetMask(mask);
}

void TFileDialog::OpenFolder(const std::string& dosPath)
{
    try {
        DirList->SetDirectory(dosPath);
        // DirList passes its folder on only when it really changes. Setting it here makes the file
        // list read again even if the folder was already shown.
        FileList->SetDirectory(DirList->Directory());
    } catch (const std::exception& e) {
        MessageDlg(e.what(), TMsgDlgType::mtWarning, { TMsgDlgBtn::mbOK });
    }
    // Runs after a failure too, so the drive box and label agree with whatever folder the list
    // still shows.
    DriveCombo->ShowDrive(DirList->Drive());
    ShowPath();
}

void TFileDialog::accept()
{
    const std::string text = FileNameEdit->text().trimmed().toStdString();
    if (text.empty())
        return;
    DosNamespace& ns = DosNamespace::Instance();
    // Text with a drive colon or a leading slash is resolved by itself; the rest is taken relative
    // to the folder on display. With C:\PICS shown, "ICONS\A" becomes "C:\PICS\ICONS\A".
    const bool rooted = text.find(':') != std::string::npos || text[0] == '\\' || text[0] == '/';
    std::string dir = DirList->Directory();
    if (!dir.empty() && dir.back() != '\\')
        dir += '\\';
    const std::string full = ns.FullPath(rooted ? text : dir + text);
    if (full.empty()) {
        MessageDlg(
            text + "\nThe file name is not valid.", TMsgDlgType::mtWarning, { TMsgDlgBtn::mbOK });
        return;
    }

    // "C:\PICS\*.BMP" opens C:\PICS and then filters by "*.BMP". The folder is checked first, so a
    // wrong path leaves both the folder and the mask alone.
    if (filedlg_IsMask(text)) {
        const std::string folder = filedlg_Folder(full);
        if (!folder.empty() && !ns.DirectoryExists(folder)) {
            MessageDlg(text + "\nPath not found.", TMsgDlgType::mtWarning, { TMsgDlgBtn::mbOK });
            return;
        }
        if (!folder.empty())
            OpenFolder(folder);
        SetMask(ExtractFileName(full));
        FileNameEdit->setText(QString::fromStdString(mask_));
        return;
    }
    // Must come before the extension is added, or typing the folder "ICONS" could be taken for the
    // file "ICONS.ICO".
    if (ns.DirectoryExists(full)) {
        OpenFolder(full);
        FileNameEdit->setText(QString::fromStdString(mask_));
        return;
    }

    // The row is 0-based, hence the + 1. With no row selected (-1) the index becomes 0, for which
    // DefaultExtensionFor returns the request's own default.
    const std::string name = AddDefaultExtension(full,
        DefaultExtensionFor(request_.filter, FilterCombo->ItemIndex() + 1, request_.defaultExt));
    if (CharCount(name) > kMaxDialogFileName) {
        MessageDlg(name + "\nThe file name is too long: at most 79 characters.",
            TMsgDlgType::mtWarning, { TMsgDlgBtn::mbOK });
        return;
    }
    // Only the folder has to exist; the file itself is not looked for, whether opening or saving.
    const std::string folder = filedlg_Folder(name);
    if (folder.empty() || !ns.DirectoryExists(folder)) {
        MessageDlg(text + "\nPath not found. Check the path and try again.", TMsgDlgType::mtWarning,
            { TMsgDlgBtn::mbOK });
        return;
    }
    // Stored before the base accept ends the dialog, because RunFileDialog reads it as soon as the
    // modal run returns.
    result_ = name;
    QDialog::accept();
}

std::optional<std::string> RunFileDialog(const FileDialogRequest& request)
{
    TFileDialog dialog(request);
    if (Ui().ShowModal(dialog) != mrOk)
        return std::nullopt;
    // The caller's index is written only after OK and only if there was a filter; a cancelled
    // dialog leaves it untouched.
    if (request.chosenFilterIndex && !request.filter.empty())
        *request.chosenFilterIndex = dialog.FilterCombo->ItemIndex() + 1;
    return dialog.Result();
}

void InstallFileDialogs()
{
    SetChooseFileDialog(&RunFileDialog);
}
