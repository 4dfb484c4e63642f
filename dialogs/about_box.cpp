/*
 * Shows a fixed-size modal box with product texts and facts about the machine. The constructor
 * lays out the labels with placeholder or empty texts, and Execute fills them from the component's
 * strings and from system calls, passing raw words and byte counts through the small text
 * functions. Everything is read before the box opens, so the values stand still while it is up.
 * The box centres itself when shown and again when its frame changes size, with centredFrame_
 * holding the size it was last centred for.
 */
#include "dialogs/about_box.h"

#include "platform/graphics/canvas.h"
#include "platform/pictures/icon.h"
#include "platform/system/modules.h"
#include "platform/system/system_info.h"
#include "platform/text/text.h"
#include "platform/ui/ui_service.h"
#include "platform/widgets/image.h"
#include "platform/widgets/modal_guard.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace {

// The old buffer: 30 bytes with the terminator.
constexpr std::size_t kNameBufferSize = 30;
constexpr int kValueLeft = 128;
// Values end level with the panel above them: 128 + 161 = 289, and the panel spans 8 + 281 = 289.
constexpr int kValueWidth = 161;

QLabel* aboutBox_Label(QWidget* parent, const char* name, const char* text, QRect place, bool bold)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    TFont font;
    font.Name = "MS Sans Serif";
    font.Height = -11;
    font.Style = bold ? unsigned(fsBold) : 0u;
    label->setFont(font.ToQFont());
    QPalette palette = label->palette();
    // Fixed black, so the text does not follow the system's palette.
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->move(place.topLeft());
    // A place with no width or height asks the label to size itself to its text.
    if (place.isEmpty())
        label->adjustSize(); // auto size
    else
        label->resize(place.size());
    return label;
}

// A caption on the left and its value, on one row of the facts block.
void aboutBox_Row(QWidget* form, int top, const char* captionName, const char* caption,
    QLabel*& captionLabel, const char* valueName, QLabel*& valueLabel)
{
    // The caption sizes itself to its text; the value gets a fixed width and starts empty, so a
    // fact that cannot be read leaves a blank.
    captionLabel = aboutBox_Label(form, captionName, caption, QRect(12, top, 0, 0), true);
    valueLabel
        = aboutBox_Label(form, valueName, "", QRect(kValueLeft, top, kValueWidth, 13), false);
}

// The bytes are taken as UTF-8.
QString aboutBox_Q(const std::string& s)
{
    return QString::fromStdString(s);
}

}

std::string WinVersionText(std::uint16_t word)
{
    return std::to_string(word & 0xFF) + "." + std::to_string(word >> 8);
}

std::string DosVersionText(std::uint16_t word)
{
    return std::to_string(word >> 8) + "." + std::to_string(word & 0xFF);
}

std::string CoprocessorText(std::uint32_t winFlags)
{
    return (winFlags & WF_80x87) ? "Present" : "Not Present";
}

std::string CpuText(std::uint32_t winFlags)
{
    // Tested from the newest class down, each test overwriting the one before, so the
    // oldest class set wins.
    std::string cpu;
    if (winFlags & WF_CPU486)
        cpu = "486";
    if (winFlags & WF_CPU386)
        cpu = "386";
    if (winFlags & WF_CPU286)
        cpu = "286";
    return cpu;
}

// Counts in thousands and drops the remainder: 1999 bytes give "1 KB".
std::string FreeMemoryText(std::uint64_t bytes)
{
    return std::to_string(bytes / 1000) + " KB";
}

std::string FreeResourcesText(unsigned percent)
{
    return std::to_string(percent) + "%";
}

// Counts in millions and drops the remainder, so 999999 bytes show as "0 MB", the same text as a
// negative count.
std::string FreeDiskText(std::int64_t bytes)
{
    return std::to_string(bytes < 0 ? 0 : bytes / 1000000) + " MB";
}

// CustomizeWindowHint drops the default title bar buttons, so only the hints named here apply and
// there is no minimise button. The child widgets belong to the box or its panel and are deleted
// with it.
TAboutBox::TAboutBox(QWidget* owner)
    : QDialog(owner,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
{
    setObjectName("AboutBox");
    setWindowTitle("About");
    setFixedSize(298, 313);
    setFont(TFont {}.ToQFont());

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(8, 8, 281, 93);
    // A lowered outer and a raised inner bevel: the etched box.
    Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Panel1->setLineWidth(1);
    ProgramIcon = new TImage(Panel1);
    ProgramIcon->setObjectName("ProgramIcon");
    ProgramIcon->setGeometry(8, 8, 32, 32);
    ProgramIcon->SetStretch(true);
    ProductName
        = aboutBox_Label(Panel1, "ProductName", "Product Name", QRect(56, 8, 189, 13), true);
    Version = aboutBox_Label(Panel1, "Version", "Version", QRect(56, 28, 217, 13), false);
    Copyright = aboutBox_Label(Panel1, "Copyright", "Copyright", QRect(8, 52, 265, 13), false);
    Comments = aboutBox_Label(Panel1, "Comments", "Comments", QRect(8, 72, 265, 13), false);

    // Rows in a group are 16 apart and a new group starts 24 below the last row: 112 and 128, then
    // 152 to 200, then 224 to 256.
    aboutBox_Row(this, 112, "Label8", "User:", Label8, "UserName", UserName);
    aboutBox_Row(this, 128, "Label10", "Company:", Label10, "CompanyName", CompanyName);
    aboutBox_Row(this, 152, "Label1", "Windows Version:", Label1, "WinVersion", WinVersion);
    aboutBox_Row(this, 168, "Label2", "DOS Version:", Label2, "DosVersion", DosVersion);
    aboutBox_Row(this, 184, "Label3", "Coprocessor:", Label3, "Coprocessor", Coprocessor);
    aboutBox_Row(this, 200, "Label4", "CPU:", Label4, "CPU", CPU);
    aboutBox_Row(this, 224, "Label5", "Free Memory:", Label5, "FreeMemory", FreeMemory);
    aboutBox_Row(this, 240, "Label6", "Free Resources:", Label6, "FreeResources", FreeResources);
    aboutBox_Row(this, 256, "Label9", "Free Disk Space:", Label9, "FreeDisk", FreeDisk);

    Button1 = new QPushButton("OK", this);
    Button1->setObjectName("Button1");
    // Centred across the box: (298 - 62) / 2 = 118.
    Button1->setGeometry(118, 280, 62, 26);
    Button1->setDefault(true);
    TFont buttonFont;
    buttonFont.Name = "MS Sans Serif";
    buttonFont.Height = -11;
    buttonFont.Style = fsBold;
    Button1->setFont(buttonFont.ToQFont());
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // The frame's close box is the box's own; minimising is not.
    new TModalGuard(this, true);
}

void TAboutBox::Button1Click()
{
    // Closing, not accepting: the box ends with the cancel result.
    close();
}

// A spontaneous show comes from the window system, such as a restore, and must not pull back a box
// the user has moved.
void TAboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        CenterOnScreen();
}

bool TAboutBox::event(QEvent* event)
{
    // A window manager frames the box after it is shown (known by its activation); centre
    // the framed box again.
    const bool handled = QDialog::event(event);
    const QEvent::Type type = event->type();
    // Comparing frame sizes ends the cycle: CenterOnScreen moves the box, which brings another
    // Move event, but by then the size matches. It also lets the user drag the box, since dragging
    // leaves the frame size alone.
    if ((type == QEvent::Move || type == QEvent::WindowActivate) && isVisible()
        && frameGeometry().size() != centredFrame_)
        CenterOnScreen();
    return handled;
}

void TAboutBox::CenterOnScreen()
{
    QRect frame = frameGeometry();
    // Stored before move(), which can deliver its Move event at once; event() would otherwise see
    // the old size and centre again.
    centredFrame_ = frame.size();
    if (const QScreen* screen
        = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        // The frame is centred, title bar included, because move() places the frame's corner and
        // not the client area's.
        frame.moveCenter(screen->geometry().center());
        move(frame.topLeft());
    }
}

TAboutBoxDlg::TAboutBoxDlg(QObject* owner)
    : QObject(owner)
{
}

bool TAboutBoxDlg::Execute()
{
    TAboutBox box;
    box.ProductName->setText(aboutBox_Q(Cut255(ProductName)));
    box.Version->setText(aboutBox_Q(Cut255(Version)));
    box.Copyright->setText(aboutBox_Q(Cut255(Copyright)));
    box.Comments->setText(aboutBox_Q(Cut255(Comments)));
    // The name goes through Cut255 alone and again with the prefix, so the title keeps to the same
    // limit as the labels.
    box.setWindowTitle(aboutBox_Q(Cut255("About " + Cut255(ProductName))));

    // One call result holds both versions, Windows in the low word and DOS in the high word:
    // 0x06160A03 gives "3.10" and "6.22".
    WinVersionWord = std::uint16_t(GetVersion() & 0xFFFF);
    DosVersionWord = std::uint16_t(GetVersion() >> 16);
    box.WinVersion->setText(aboutBox_Q(WinVersionText(WinVersionWord)));
    box.DosVersion->setText(aboutBox_Q(DosVersionText(DosVersionWord)));

    WinFlags = GetWinFlags();
    box.Coprocessor->setText(aboutBox_Q(CoprocessorText(WinFlags)));
    box.CPU->setText(aboutBox_Q(CpuText(WinFlags)));

    box.FreeMemory->setText(aboutBox_Q(FreeMemoryText(GetFreeSpace(0))));
    box.FreeResources->setText(aboutBox_Q(FreeResourcesText(GetFreeSystemResources(0))));
    box.FreeDisk->setText(aboutBox_Q(FreeDiskText(DiskFree(3))));

    UserModule = LoadLibrary("USER");
    // Values below HINSTANCE_ERROR are error codes, not module handles, so nothing is loaded from
    // them or freed.
    if (UserModule >= HINSTANCE_ERROR) {
        // Zero means no string was loaded, and the label stays blank. Both names share NameBuffer,
        // so the first must reach its label before the second load overwrites it.
        if (LoadString(UserModule, IDS_REGISTERED_USER, NameBuffer, kNameBufferSize) != 0)
            box.UserName->setText(aboutBox_Q(NameBuffer));
        if (LoadString(UserModule, IDS_REGISTERED_COMPANY, NameBuffer, kNameBufferSize) != 0)
            box.CompanyName->setText(aboutBox_Q(NameBuffer));
        FreeLibrary(UserModule);
    }

    const QIcon appIcon = QGuiApplication::windowIcon();
    // With no application icon set, the image is left without a picture.
    if (!appIcon.isNull()) {
        TIcon icon;
        icon.Assign(appIcon.pixmap(32, 32).toImage());
        box.ProgramIcon->Picture().Assign(icon);
    }

    return Ui().ShowModal(box) == mrOk;
}
