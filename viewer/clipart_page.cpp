#include "viewer/clipart_page.h"

#include "dialogs/copy_box.h"
#include "platform/graphics/canvas.h"
#include "platform/pictures/picture_formats.h"
#include "platform/text/text.h"
#include "platform/ui/application.h"
#include "platform/ui/ui_service.h"
#include "platform/widgets/directory_list_box.h"
#include "platform/widgets/drive_combo_box.h"
#include "platform/widgets/file_list_box.h"
#include "platform/widgets/filter_combo_box.h"
#include "platform/widgets/image.h"
#include "platform/widgets/panel.h"
#include "platform/widgets/rz_label.h"
#include "viewer/display.h"
#include "viewer/help_windows.h"
#include "viewer/page_style.h"
#include "viewer/picture_size.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <memory>

namespace {

// A combo box hands a new font on to its drop-down list at once, building the list (a popup
// window with its view, laid out in that font) to do so: a cost the first screen need not pay.
// The box takes the font at once and draws in it; the list, built when first needed, starts in
// the box's font, and is told of the change once the box has been drawn or before anything can
// open it (a press of a key or a mouse button), as Qt would have told it.
class clipart_LateListFont : public QObject {
public:
    explicit clipart_LateListFont(QComboBox* box)
        : QObject(box)
        , box_(box)
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != box_ || handedOn_)
            return QObject::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::FontChange:
            // What QWidget itself does on a font change; the list waits.
            box_->update();
            box_->updateGeometry();
            return true;
        case QEvent::Paint:
            QMetaObject::invokeMethod(
                this, [this] { HandOn(); }, Qt::QueuedConnection);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            HandOn();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void HandOn()
    {
        if (handedOn_)
            return;
        handedOn_ = true;
        box_->removeEventFilter(this);
        QEvent change(QEvent::FontChange);
        QCoreApplication::sendEvent(box_, &change);
        deleteLater();
    }

    QComboBox* box_;
    bool handedOn_ = false;
};

// A QFont carries no colour, so the TFont's colour goes into the widget's palette. The palette is
// copied, changed and set back, which keeps the roles not named here.
void clipart_SetFont(QWidget* w, const TFont& font)
{
    w->setFont(font.ToQFont());
    QPalette p = w->palette();
    const TColor rgb = ColorToRGB(font.Color);
    const QColor color(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
    // The font colour only while enabled: "Adjust to fit" must still look disabled.
    const QColor grey(128, 128, 128);
    // Qt takes the text of labels, lists and buttons from different roles, so setting all three
    // lets one helper serve each kind. Inactive matches Active, so the text keeps its colour when
    // the window loses focus.
    for (QPalette::ColorRole role :
        { QPalette::WindowText, QPalette::Text, QPalette::ButtonText }) {
        p.setColor(QPalette::Active, role, color);
        p.setColor(QPalette::Inactive, role, color);
        p.setColor(QPalette::Disabled, role, grey);
    }
    w->setPalette(p);
}

QPushButton* clipart_Button(QWidget* page, const char* name, const char* text, int x, int y)
{
    return MakePageButton(page, name, text, QRect(x, y, 137, 33));
}

}

ClipartPage::ClipartPage(QWidget* tab, QWidget* window, THelpWindows& help)
    : TPage(tab)
    , window_(window)
    , help_(help)
{
    setObjectName("clipartpage");
    QWidget* page = tab;
    Panel2 = MakeHeading(
        page, "Panel2", "RzLabel1", "Picture Viewer and Copier", QRect(116, 4, 359, 34), RzLabel1);
    const TFont listFont = ArialFont(-12, clBlack);

    // The directory list comes first: the drive box and the file list start where it does.
    direct1 = new TDirectoryListBox(page);
    direct1->setAccessibleName("Directories");
    direct1->setObjectName("direct1");
    direct1->setGeometry(18, 86, 145, 168);
    clipart_SetFont(direct1, listFont);
    direct1->SetItemHeight(16);

    drive1 = new TDriveComboBox(page);
    drive1->setAccessibleName("Drive");
    drive1->setObjectName("drive1");
    drive1->setGeometry(18, 57, 145, 21);
    new clipart_LateListFont(drive1);
    clipart_SetFont(drive1, listFont);

    filter1 = new TFilterComboBox(page);
    filter1->setAccessibleName("File type");
    filter1->setObjectName("filter1");
    filter1->setGeometry(182, 57, 156, 23);
    new clipart_LateListFont(filter1);
    clipart_SetFont(filter1, ArialFont(-12, clRed));
    {
        QPalette p = filter1->palette();
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::Button, Qt::white);
        filter1->setPalette(p);
    }
    filter1->SetFilter(PictureFilter());

    file1 = new TFileListBox(page);
    file1->setAccessibleName("Picture files");
    file1->setObjectName("file1");
    file1->setGeometry(182, 86, 156, 168);
    clipart_SetFont(file1, listFont);
    file1->SetItemHeight(15);

    pictpanel = new TPanel(page);
    pictpanel->setObjectName("pictpanel");
    pictpanel->setGeometry(357, 57, 251, 315);
    const TFont navyFont = ArialFont(-13, clNavy);
    Label3 = new QLabel("Width x Height", pictpanel);
    Label3->setObjectName("Label3");
    Label3->setGeometry(37, 7, 94, 16);
    Label3->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    clipart_SetFont(Label3, navyFont);
    Label2 = new QLabel("Label2", pictpanel);
    Label2->setObjectName("Label2");
    Label2->setGeometry(141, 7, 94, 16);
    clipart_SetFont(Label2, navyFont);
    Image1 = new TImage(pictpanel);
    Image1->setObjectName("Image1");
    Image1->setAccessibleName("Picture preview");
    Image1->setGeometry(9, 29, 234, 234);
    Image1->SetCenter(true);
    check = new QCheckBox("Adjust to fit", pictpanel);
    check->setObjectName("check");
    check->setGeometry(31, 280, 96, 17);
    check->setChecked(true);
    clipart_SetFont(check, ArialFont(-13, clBlack));
    fullsize = new QPushButton("Full size", pictpanel);
    fullsize->setObjectName("fullsize");
    fullsize->setGeometry(130, 272, 113, 33);
    SetButtonFont(fullsize);

    copysome = clipart_Button(page, "copysome", "Copy some files", 23, 264);
    copyall = clipart_Button(page, "copyall", "Copy all files", 23, 300);
    helppict = clipart_Button(page, "helppict", "Help", 23, 336);
    wmftobmp = clipart_Button(page, "wmftobmp", "WMF to BMP", 192, 264);
    icotobmp = clipart_Button(page, "icotobmp", "ICO to BMP", 192, 300);
    exitpict = clipart_Button(page, "exitpict", "Exit", 192, 336);

    infopanel = new TPanel(page);
    infopanel->setObjectName("infopanel");
    infopanel->setGeometry(208, 160, 209, 57);
    infopanel->SetCaption("Converting files - please wait");
    infopanel->SetFont(ArialFont(-13, clMaroon));
    infopanel->hide();

    // The file controls guard their own notifications; the rest is connected here.
    drive1->OnChange = [this] { drive1Change(); };
    direct1->OnChange = [this] { direct1Change(); };
    filter1->OnChange = [this] { filter1Change(); };
    file1->OnClick = [this] { file1Click(); };
    // Every change of the state counts as a click, also one made by convertbuttons.
    connect(
        check, &QCheckBox::toggled, this, [this] { Application::Guard([this] { checkClick(); }); });
    ConnectClick(fullsize, this, &ClipartPage::fullsizeClick);
    ConnectClick(copysome, this, &ClipartPage::copysomeClick);
    ConnectClick(copyall, this, &ClipartPage::copyallClick);
    ConnectClick(helppict, this, &ClipartPage::helppictClick);
    ConnectClick(wmftobmp, this, &ClipartPage::wmftobmpClick);
    ConnectClick(icotobmp, this, &ClipartPage::icotobmpClick);
    ConnectClick(exitpict, this, &ClipartPage::exitpictClick);
}

void ClipartPage::checkcount()
{
    if (file1->Count() == 0) {
        Image1->hide();
        for (QPushButton* b : { fullsize, copysome, copyall, wmftobmp, icotobmp })
            b->setEnabled(false);
        return;
    }
    const std::string first = file1->Item(0);
    if (first.empty())
        return;
    // Selected as well as previewed, so "Copy some files" has a file to work on without a click
    // first.
    file1->SetSelected(0, true);
    // By its bare name: the file list has made its directory the current one.
    Image1->Picture().LoadFromFile(first);
    Label2->setText(QString::fromStdString(SizeText(Image1->Picture())));
    Image1->show();
    // The two conversion buttons are left out: they depend on the file type, and convertbuttons
    // sets them.
    for (QPushButton* b : { fullsize, copysome, copyall })
        b->setEnabled(true);
    file1->setFocus();
}

void ClipartPage::convertbuttons()
{
    // An empty list is left to checkcount, which disables both conversion buttons.
    if (file1->Count() == 0 || file1->Item(0).empty())
        return;
    const PictureFormat* format = PictureFormatForMask(filter1->Mask());
    if (!format)
        return;
    // An icon draws at its own size, so fitting it means nothing.
    const bool scales = format->kind != PictureKind::Icon;
    // This also overrides the user's own choice: an unticked box is ticked again at the next
    // directory or filter change that lists files of a scaling format.
    check->setChecked(scales);
    check->setEnabled(scales);
    // For an icon format that converts, this one goes off and icotobmp on; a format that is
    // neither metafile nor icon turns both off.
    wmftobmp->setEnabled(format->converts && format->kind == PictureKind::Metafile);
    icotobmp->setEnabled(format->converts && format->kind == PictureKind::Icon);
}

void ClipartPage::drive1Change()
{
    checkcount();
}

void ClipartPage::direct1Change()
{
    checkcount();
    convertbuttons();
}

void ClipartPage::filter1Change()
{
    // The buttons follow the new filter before a picture is loaded, so they match it even when
    // loading throws. An empty list still ends with them disabled, since checkcount runs last.
    convertbuttons();
    checkcount();
}

void ClipartPage::file1Click()
{
    // With two or more files selected there is no single one to show, so the preview keeps the
    // last picture.
    if (file1->SelCount() >= 2)
        return;
    const std::string name = file1->FileName();
    if (name.empty())
        return;
    Image1->Picture().LoadFromFile(name);
    Label2->setText(QString::fromStdString(SizeText(Image1->Picture())));
    for (QPushButton* b : { fullsize, copysome, copyall })
        b->setEnabled(true);
}

void ClipartPage::checkClick()
{
    Image1->SetStretch(check->isChecked());
    file1->setFocus();
}

void ClipartPage::fullsizeClick()
{
    auto display = std::make_unique<Tdisplay>(window_);
    display->Image2->Picture().Assign(Image1->Picture());
    // A 300 by 200 picture asks for an outer size of 308 by 260, the extra being room for frame,
    // caption and menu bar.
    display->SetOuterSize(
        Tdisplay::OuterSizeFor(QSize(Image1->Picture().Width(), Image1->Picture().Height())));
    display->CenterOnScreen();
    Ui().ShowModal(*display);
    // Destroyed first, so the focus goes to the list with the modal window gone. Deleting it here
    // despite its Qt parent is allowed: a deleted child leaves its parent's list.
    display.reset();
    file1->setFocus();
}

void ClipartPage::helppictClick()
{
    ShowHelpWindow(help_.picthelp());
}

void ClipartPage::exitpictClick()
{
    window_->close();
}

ClipartPage::~ClipartPage() = default;

void ClipartPage::FormCreate()
{
    // The type filter starts on its first row.
    file1->SetMask(PictureFormats().front().Mask());
    Image1->SetStretch(true);
    // The links: the drive drives the directory list, which drives the file list, whose mask
    // the type filter sets. The handlers run after the linked controls have followed.
    drive1->DirList = direct1;
    direct1->DriveCombo = drive1;
    direct1->FileList = file1;
    filter1->FileList = file1;
    file1->SetDirectory(direct1->Directory());
}

void ClipartPage::FormShow()
{
    checkcount();
    convertbuttons();
    savedir = direct1->Directory();
}

void ClipartPage::ReturnToPage()
{
    // The directory goes back first, so Update re-reads savedir and not the folder a dialog left.
    direct1->SetDirectory(savedir);
    file1->Update();
    file1->setFocus();
}

void ClipartPage::BrowseFolder(const std::string& dosFolder)
{
    direct1->SetDirectory(dosFolder);
}

std::string ClipartPage::ShownDirectory() const
{
    return direct1->Directory();
}

void ClipartPage::ChooseFileType(int filterIndex)
{
    filter1->SetItemIndex(filterIndex);
}

void ClipartPage::ClickListedFile(const std::string& bareName)
{
    TFileListBox& list = *file1;
    // The name itself, else its case-blind twin as the DOS look-up would find it.
    int found = -1;
    for (int i = 0; i < list.Count() && found < 0; ++i)
        if (list.Item(i) == bareName)
            found = i;
    const std::string key = DosCaseKey(bareName);
    for (int i = 0; i < list.Count() && found < 0; ++i)
        if (DosCaseKey(list.Item(i)) == key)
            found = i;
    if (found < 0)
        return;
    for (int j = 0; j < list.Count(); ++j)
        list.SetSelected(j, j == found);
    list.SetItemIndex(found);
    file1Click();
}

bool ClipartPage::CopyRunning() const
{
    // The box is made by the first copy command, so a null pointer means no run.
    return CCopyBoxDlg1 && CCopyBoxDlg1->Running();
}
