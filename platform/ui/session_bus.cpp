#include "platform/ui/session_bus.h"

#include "platform/ui/ui_log.h"

#include <QDBusConnection>
#include <QGuiApplication>

namespace {
// The platforms whose integration has the AT-SPI bridge, which connects to the session bus.
bool session_BridgeConnects()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}
}

SessionBusWarmUp::SessionBusWarmUp()
{
    if (!session_BridgeConnects())
        return;
    thread_ = std::thread([] {
        // Qt keeps the connection for the process: the bridge's own call returns this one.
        const bool connected = QDBusConnection::sessionBus().isConnected();
        qCDebug(lcUi) << "session bus connected early:" << connected;
    });
}

SessionBusWarmUp::~SessionBusWarmUp()
{
    if (thread_.joinable())
        thread_.join();
}
