/*
 * Completes a message box request with the application's title and hands the view's answer back to
 * the caller.
 */
#include "setup/view/setup_view.h"

#include "platform/ui/application.h"

int ShowBox(
    SetupView& view, const std::string& text, TMsgDlgType kind, const TMsgDlgButtons& buttons)
{
    MessageBoxRequest request;
    request.text = text;
    request.kind = kind;
    request.buttons = buttons;
    request.caption = Application::Title();
    return view.ShowBox(request);
}
