#pragma once
// The application object: title, pending-message processing, and the one place that turns an
// exception leaving an event handler into the standard error box.

#include <QApplication>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    // Qt never sees an exception: one leaving an event handler becomes the error box.
    bool notify(QObject* receiver, QEvent* event) override;
};

namespace Application {
const std::string& Title();
void SetTitle(const std::string& title);
void ProcessMessages();
// The standard error box: application title, error icon, the message, OK.
void ShowException(const std::exception& error);
// Runs `deliver` (an event delivery); an exception leaving it is shown and the delivery
// counts as unhandled (false). TApplication::notify goes through here.
bool Deliver(const std::function<bool()>& deliver);
// Runs `handler`; an exception leaving it is shown by ShowException and swallowed. Every
// event handler that may throw is connected through this.
template <class F> void Guard(F&& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(std::runtime_error("Unknown error"));
    }
}
}
