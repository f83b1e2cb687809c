#include "handsetkeys.h"

#include "zoptionsmenu.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace Handset {

bool routeWindowKey(QWidget *window, QKeyEvent *event, QWidget *target, bool &routing,
                    const std::function<void(int key)> &pressSoftKey)
{
    if (ZOptionsMenu *menu = ZOptionsMenu::openMenuIn(window)) {
        menu->handleKey(event->key());
        event->accept();
        return true;
    }
    switch (event->key()) {
    case Qt::Key_F1:
    case Qt::Key_Menu:
        pressSoftKey(0);
        event->accept();
        return true;
    case Qt::Key_F2:
    case Qt::Key_Escape:
    case Qt::Key_Back:
        pressSoftKey(1);
        event->accept();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select: {
        if (!target || routing) {
            event->ignore();
            return true;
        }
        // The window may be gone when the key has done its work (a dialog
        // closed by Select), and with it the flag.
        QPointer<QWidget> alive(window);
        routing = true;
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                       ushort(event->count()));
        QCoreApplication::sendEvent(target, &copy);
        if (alive)
            routing = false;
        event->setAccepted(copy.isAccepted());
        return true;
    }
    default:
        return false;
    }
}

}
