#include "platform/ui/ui_service.h"

#include "platform/ui/application.h"
#include "platform/ui/disk_chooser.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

namespace {
// `caption` is a pointer to a member rather than a text, so the words are looked up when a box is
// built and a later SetButtonCaptions takes effect without touching the table.
struct ButtonFace {
    TMsgDlgBtn button;
    std::string ButtonCaptions::*caption;
    int result;
};

// The old dialog's order.
const ButtonFace kButtons[] = {
    { TMsgDlgBtn::mbYes, &ButtonCaptions::Yes, mrYes },
    { TMsgDlgBtn::mbNo, &ButtonCaptions::No, mrNo },
    { TMsgDlgBtn::mbOK, &ButtonCaptions::OK, mrOk },
    { TMsgDlgBtn::mbCancel, &ButtonCaptions::Cancel, mrCancel },
    { TMsgDlgBtn::mbAbort, &ButtonCaptions::Abort, mrAbort },
    { TMsgDlgBtn::mbRetry, &ButtonCaptions::Retry, mrRetry },
    { TMsgDlgBtn::mbIgnore, &ButtonCaptions::Ignore, mrIgnore },
    { TMsgDlgBtn::mbAll, &ButtonCaptions::All, mrAll },
    { TMsgDlgBtn::mbHelp, &ButtonCaptions::Help, mrNone },
};

ButtonCaptions& ui_Captions()
{
    static ButtonCaptions captions;
    return captions;
}

// Room for a box's caption in a window manager's title bar: the text in a bold face a little
// larger than the box's own, and the frame's icon and three buttons.
int ui_CaptionRoom(const QWidget& box)
{
    QFont title = box.font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.2);
    // The fixed part is 96 pixels, 24 for each of the four frame items.
    return QFontMetrics(title).horizontalAdvance(box.windowTitle()) + 4 * 24;
}

QMessageBox::Icon ui_Icon(TMsgDlgType kind)
{
    switch (kind) {
    case TMsgDlgType::mtWarning:
        return QMessageBox::Warning;
    case TMsgDlgType::mtError:
        return QMessageBox::Critical;
    case TMsgDlgType::mtInformation:
        return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation:
        return QMessageBox::Question;
    // mtCustom ends up here, which gives ShowMessage its box without an icon.
    default:
        return QMessageBox::NoIcon;
    }
}

SelectDirectoryFn& ui_SelectDirectoryHook()
{
    static SelectDirectoryFn fn;
    return fn;
}

ChooseFileFn& ui_ChooseFileHook()
{
    static ChooseFileFn fn;
    return fn;
}

class QtUiService : public UiService {
public:
    int MessageBox(const MessageBoxRequest& request) override
    {
        QMessageBox box(ui_Icon(request.kind),
            QString::fromStdString(
                request.caption.empty() ? Application::Title() : request.caption),
            QString::fromStdString(request.text));
        TMsgDlgButtons buttons = request.buttons;
        if (buttons.empty())
            buttons.insert(TMsgDlgBtn::mbOK);

        std::vector<std::pair<QAbstractButton*, const ButtonFace*>> faces;
        QPushButton* help = nullptr;
        for (const ButtonFace& face : kButtons) {
            if (!buttons.contains(face.button))
                continue;
            // One role for all keeps the old left-to-right order on every desktop.
            QPushButton* b = box.addButton(
                QString::fromStdString(ui_Captions().*face.caption), QMessageBox::ActionRole);
            faces.emplace_back(b, &face);
            if (face.button == TMsgDlgBtn::mbHelp)
                help = b;
        }
        auto find = [&](TMsgDlgBtn which) -> QPushButton* {
            for (auto& [b, face] : faces)
                if (face->button == which)
                    return static_cast<QPushButton*>(b);
            return nullptr;
        };
        for (TMsgDlgBtn which : { TMsgDlgBtn::mbOK, TMsgDlgBtn::mbYes, TMsgDlgBtn::mbRetry }) {
            if (QPushButton* b = find(which)) {
                box.setDefaultButton(b);
                break;
            }
        }
        QPushButton* closeAnswer = request.closeAnswer ? find(*request.closeAnswer) : nullptr;
        if (closeAnswer != nullptr)
            box.setDefaultButton(closeAnswer);
        QAbstractButton* escape = closeAnswer;
        if (escape == nullptr)
            escape = find(TMsgDlgBtn::mbCancel);
        if (escape == nullptr)
            escape = find(TMsgDlgBtn::mbNo);
        if (escape == nullptr && faces.size() == 1)
            escape = faces.front().first;
        if (escape == nullptr && faces.size() == 2 && help != nullptr)
            escape = faces.front().first == help ? faces.back().first : faces.front().first;
        if (escape != nullptr)
            box.setEscapeButton(escape);

        // The window manager draws the caption in the frame, beside its icon and buttons: a box
        // only as wide as a short text ("File(s) converted") would cut it.
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
            grid->addItem(new QSpacerItem(ui_CaptionRoom(box), 0), grid->rowCount(), 0, 1,
                grid->columnCount());

        // A disk prompt lets a person change the disk, as they would swap floppies.
        QPushButton* changeDisk = nullptr;
        if (DiskDriveChangeable(request.diskDrive))
            changeDisk = box.addButton(
                QString::fromStdString(ui_Captions().ChangeDisk), QMessageBox::ActionRole);

        // The Help button closes nothing: no help file is attached.
        for (;;) {
            box.exec();
            QAbstractButton* clicked = box.clickedButton();
            if (clicked != nullptr && clicked == help)
                continue;
            // A disk put in from the chooser is the person's OK.
            if (clicked != nullptr && clicked == changeDisk) {
                if (ChooseDisk(&box, request.diskDrive, request.diskNumber))
                    return mrOk;
                continue;
            }
            for (auto& [b, face] : faces) {
                if (b != clicked)
                    continue;
                // "Insert disk N and click OK": with the set at hand, OK is that insertion.
                if (face->result == mrOk && changeDisk != nullptr)
                    InsertAskedDisk(request.diskDrive, request.diskNumber);
                return face->result;
            }
            return mrCancel;
        }
    }

    int ShowModal(QDialog& form) override { return form.exec(); }

    std::optional<std::string> SelectDirectory(const std::string& startDir) override
    {
        // The real dialog comes from platform/widgets; without it nothing can be chosen.
        if (ui_SelectDirectoryHook())
            return ui_SelectDirectoryHook()(startDir);
        return std::nullopt;
    }

    std::optional<std::string> ChooseFile(const FileDialogRequest& request) override
    {
        if (ui_ChooseFileHook())
            return ui_ChooseFileHook()(request);
        return std::nullopt;
    }

    // Handles the events that are waiting and returns; it does not wait for new ones.
    void ProcessMessages() override { QCoreApplication::processEvents(); }
};

QtUiService& ui_RealService()
{
    static QtUiService service;
    return service;
}

// Returns a reference to the pointer so that SetUiService can assign through it. Null stands for
// the real service.
UiService*& ui_Current()
{
    static UiService* current = nullptr;
    return current;
}
}

UiService& Ui()
{
    UiService* current = ui_Current();
    return current != nullptr ? *current : ui_RealService();
}

UiService* SetUiService(UiService* service)
{
    // Has to be read before the assignment, or it would already be the new service.
    UiService* previous = &Ui();
    ui_Current() = service;
    // The real service is reported as nullptr, so the result can be passed straight back to
    // SetUiService to restore what was there. Only the pointer is kept, so the caller must keep an
    // installed service alive while it is in force.
    return previous == &ui_RealService() ? nullptr : previous;
}

void SetSelectDirectoryDialog(SelectDirectoryFn fn)
{
    ui_SelectDirectoryHook() = std::move(fn);
}

void SetChooseFileDialog(ChooseFileFn fn)
{
    ui_ChooseFileHook() = std::move(fn);
}

void SetButtonCaptions(const ButtonCaptions& captions)
{
    ui_Captions() = captions;
}

// The reference leads into the shared captions, so its text changes with the next
// SetButtonCaptions.
const std::string& ButtonCaption(TMsgDlgBtn button)
{
    for (const ButtonFace& face : kButtons)
        if (face.button == button)
            return ui_Captions().*face.caption;
    // The table has a row for every TMsgDlgBtn value, so this only serves a value outside the
    // enumeration.
    return ui_Captions().OK;
}

const ButtonCaptions& CurrentButtonCaptions()
{
    return ui_Captions();
}

int MessageDlg(
    const std::string& text, TMsgDlgType kind, const TMsgDlgButtons& buttons, int helpContext)
{
    MessageBoxRequest request;
    request.text = text;
    request.kind = kind;
    request.buttons = buttons;
    // Filled in here, so an installed service receives the title as well and need not look it up.
    request.caption = Application::Title();
    return Ui().MessageBox(request);
}

void ShowMessage(const std::string& text)
{
    // The old plain box had no icon.
    MessageDlg(text, TMsgDlgType::mtCustom, { TMsgDlgBtn::mbOK });
}
