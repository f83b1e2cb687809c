/*
 * Sizes and places the top-level windows and remembers the order in which they were shown. The
 * order is one list for the process, with the last shown window at the end; windowShown and
 * windowHidden keep it, and prepare uses it through windowBehind to put a new window over the one
 * below. The list has no lock and belongs to the GUI thread, like the widgets in it.
 */
#include "handsetscreen.h"

#include "zglobal.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace Handset {
namespace Screen {

namespace {
// QPointer turns null when its widget is destroyed, so a window deleted without being reported
// hidden leaves an empty entry, not a dangling pointer.
QList<QPointer<QWidget>> &shownWindows()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}
}

bool isWholeScreen()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("vnc") || platform == QLatin1String("linuxfb")
        || platform == QLatin1String("eglfs");
}

bool hasWindowManagement()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void bringToFront(QWidget *window)
{
    if (!window || !window->isWindow() || !hasWindowManagement())
        return;
    window->raise();
    window->activateWindow();
}

void prepare(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    if (isWholeScreen()) {
        // A window without a screen of its own takes the primary one; with no screen at all, the
        // size comes from ZGlobal at position 0,0.
        QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->geometry() : QRect(QPoint(0, 0), ZGlobal::screenSize());
        window->setFixedSize(area.size());
        window->move(area.topLeft());
        return;
    }
    window->setFixedSize(ZGlobal::screenSize());
    // On a desktop a window stacked on another covers it exactly, as on the phone.
    if (QWidget *behind = windowBehind(window))
        window->move(behind->geometry().topLeft());
}

void windowShown(QWidget *window)
{
    auto &windows = shownWindows();
    // Taking the window out before appending it avoids duplicates and moves a window shown again
    // to the top: A, B and then A gives B, A. The second removal drops the entries of destroyed
    // windows.
    windows.removeAll(QPointer<QWidget>(window));
    windows.removeAll(QPointer<QWidget>());
    windows.append(window);
}

void windowHidden(QWidget *window)
{
    auto &windows = shownWindows();
    // The window leaves the list before the search below, which could otherwise pick it again if
    // it still counts as visible.
    windows.removeAll(QPointer<QWidget>(window));
    windows.removeAll(QPointer<QWidget>());
    // With no window manager (a bare X server, VNC) nobody hands the focus back
    // when a popup goes: the window now on top takes it, or keys go nowhere.
    for (int i = windows.size() - 1; i >= 0; --i) {
        QWidget *top = windows.at(i);
        if (top && top->isVisible()) {
            bringToFront(top);
            break;
        }
    }
}

QWidget *windowBehind(const QWidget *window)
{
    const auto &windows = shownWindows();
    for (int i = windows.size() - 1; i >= 0; --i) {
        QWidget *w = windows.at(i);
        if (w && w != window && w->isVisible())
            return w;
    }
    // A visible active window serves as the fallback when the list has none, such as one that was
    // never reported to windowShown.
    QWidget *active = QApplication::activeWindow();
    if (active && active != window && active->isVisible())
        return active;
    return nullptr;
}

}
}
