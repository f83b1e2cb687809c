#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace TestSupport {

class VirtualDisplay;

// The visible X windows of a program (by window class) on a virtual display,
// as xdotool lists them: the newest last.
QList<QByteArray> visibleWindows(const VirtualDisplay &display, const QString &windowClass);

// Waits until the program shows `count` windows and the newest, if it is not
// `notThis`, holds the focus: a popup has opened or closed and takes the next
// keys. Keys to one window need no wait, X keeps their order.
bool waitForWindows(const VirtualDisplay &display, const QString &windowClass, int count,
                    const QByteArray &notThis = QByteArray(), int timeoutMs = 10000);

}
