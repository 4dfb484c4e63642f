/*
 * Sends Qt event deliveries through a guard that turns an escaping exception into an error box.
 * TApplication::notify wraps the delivery in a lambda for Deliver, which hands whatever was thrown
 * to ShowException, and that builds the box with the stored title as its caption.
 */
#include "platform/ui/application.h"

#include "platform/ui/style.h"
#include "platform/ui/ui_log.h"
#include "platform/ui/ui_service.h"

#include <QCoreApplication>

namespace {
std::string& application_Title()
{
    static std::string title;
    return title;
}
}

// Qt keeps the reference to argc, so argc and argv must outlive this object.
TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    InstallStyle();
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    return Application::Deliver([&] { return QApplication::notify(receiver, event); });
}

namespace Application {
const std::string& Title()
{
    return application_Title();
}

void SetTitle(const std::string& title)
{
    // Not Qt's display name: on X11 Qt appends that to every window caption, and the
    // programs' captions ("Install Progress - Disk 2") must read exactly as given.
    application_Title() = title;
}

void ProcessMessages()
{
    Ui().ProcessMessages();
}

void ShowException(const std::exception& error)
{
    qCDebug(lcUi) << "error box:" << error.what();
    MessageBoxRequest request;
    request.text = error.what();
    request.kind = TMsgDlgType::mtError;
    request.buttons = { TMsgDlgBtn::mbOK };
    request.caption = Title();
    Ui().MessageBox(request);
}

bool Deliver(const std::function<bool()>& deliver)
{
    try {
        return deliver();
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(std::runtime_error("Unknown error"));
    }
    // Reached only after an exception; a delivery that finished has returned its own result above.
    return false;
}
}
