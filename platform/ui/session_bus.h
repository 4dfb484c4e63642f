#pragma once
// Qt's screen-reader bridge connects to the session bus the first time a widget tells it of a
// change (the first label's text) and waits there until the bus answers. Where no bus address
// is set, libdbus first launches a bus for the display, which takes as long as building the
// first window. Asked for on a thread of its own as soon as the application object exists,
// the connection is made while the window is built; the bridge then finds it made, or waits
// only for the rest.

#include <thread>

class SessionBusWarmUp {
public:
    // Starts the connection on the window systems whose bridge makes one (X11, Wayland);
    // does nothing elsewhere (offscreen, silent runs) or before a QGuiApplication exists.
    SessionBusWarmUp();
    // Waits for the connection attempt to end.
    ~SessionBusWarmUp();
    SessionBusWarmUp(const SessionBusWarmUp&) = delete;
    SessionBusWarmUp& operator=(const SessionBusWarmUp&) = delete;

    // Whether a connection attempt was started.
    bool Started() const { return thread_.joinable(); }

private:
    std::thread thread_;
};
