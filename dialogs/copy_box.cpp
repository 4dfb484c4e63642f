/*
 * Runs the copy engine behind a progress form that lives only as long as one Execute call, and
 * refuses at once when either folder is empty.
 */
#include "dialogs/copy_box.h"

#include "dialogs/copy_progress.h"
#include "platform/ui/ui_service.h"

#include <QGuiApplication>
#include <memory>

TCCopyBoxDlg::TCCopyBoxDlg(QObject* owner)
    : QObject(owner)
{
}

TCCopyBoxDlg::~TCCopyBoxDlg() = default;

TCopyResult TCCopyBoxDlg::Execute(TOverwrite overwrite)
{
    auto box = std::make_unique<TCCopyBox>();
    box->CancelPressed = false;
    copyBox_ = box.get();
    // Declared after box, so it is destroyed first: copyBox_ is null before the form is deleted,
    // also when Run throws.
    struct Clear {
        TCCopyBox*& p;
        ~Clear() { p = nullptr; }
    } clear { copyBox_ };

    if (SourceDir.empty() || TargetDir.empty()) {
        MessageDlg("No files to copy!", TMsgDlgType::mtWarning, { TMsgDlgBtn::mbOK });
        return TCopyResult::Refused;
    }
    box->show();
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        box->raise();
    // Painted now, since the engine processes no messages until its checks are done.
    box->repaint();
    return engine_.Run(*box, overwrite);
}
