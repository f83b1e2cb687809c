#include "handsetaccessibility.h"

#include <QDBusConnection>
#include <QGuiApplication>

namespace Handset {
namespace Accessibility {

std::function<void()> busConnectionTask()
{
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland")))
        return {};
    // The bridge asks for the same shared connection and finds it made, or
    // finds the attempt failed and gives up at once.
    return [] { QDBusConnection::sessionBus(); };
}

}
}
