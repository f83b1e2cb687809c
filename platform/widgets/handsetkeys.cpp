#include "handsetkeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace Handset {

bool isSelectKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select;
}

bool handleWindowKey(QWidget *window, QKeyEvent *event, QWidget *target,
                     const std::function<void(int key)> &pressSoftKey)
{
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
        // A key the focus holder passed up stays here; only a window that held
        // the focus itself hands it on, and from then on the target holds it.
        const QWidget *focus = window->focusWidget();
        if (!target || (focus && focus != window))
            return false;
        target->setFocus(Qt::OtherFocusReason);
        if (window->focusWidget() != target)
            return false;
        QCoreApplication::sendEvent(target, event);
        return true;
    }
    default:
        return false;
    }
}

}
