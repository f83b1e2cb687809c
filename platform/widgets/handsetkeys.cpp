/*
 * Translates Qt key codes into the handset's key intents and routes keys within a window.
 * keyIntent() holds the one table, and sendSoftKey() makes up key events that this table reads as
 * soft keys. handleWindowKey() acts on the intent of an event: soft keys go to the caller's
 * callback, while movement and Select may be handed to a target widget.
 */
#include "handsetkeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace Handset {

KeyIntent keyIntent(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Up:
        return KeyIntent::Up;
    case Qt::Key_Down:
        return KeyIntent::Down;
    case Qt::Key_PageUp:
        return KeyIntent::PageUp;
    case Qt::Key_PageDown:
        return KeyIntent::PageDown;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        return KeyIntent::Select;
    case Qt::Key_F1:
    case Qt::Key_Menu:
        return KeyIntent::LeftSoftKey;
    case Qt::Key_F2:
    case Qt::Key_Escape:
    case Qt::Key_Back:
        return KeyIntent::RightSoftKey;
    default:
        // Works only while Digit0 to Digit9 are consecutive, as Qt's digit keys are: Qt::Key_7
        // gives Digit0 + 7, from which digitOf() gets 7 back.
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return KeyIntent(int(KeyIntent::Digit0) + (qtKey - Qt::Key_0));
        return KeyIntent::None;
    }
}

KeyIntent keyIntent(const QKeyEvent *event)
{
    return keyIntent(event->key());
}

int digitOf(KeyIntent intent)
{
    const int n = int(intent) - int(KeyIntent::Digit0);
    return n >= 0 && n <= 9 ? n : -1;
}

void sendSoftKey(QWidget *window, int key)
{
    Q_ASSERT(key == 0 || key == 1);
    if (!window || (key != 0 && key != 1))
        return;
    QWidget *focus = window->focusWidget();
    // The window's focus widget may be hidden, and then the window itself gets the keys.
    QWidget *target = focus && focus->isVisible() ? focus : window;
    // The keys the table reads as the two soft keys.
    const int qtKey = key == 0 ? Qt::Key_F1 : Qt::Key_F2;
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

bool handleWindowKey(QWidget *window, QKeyEvent *event, QWidget *target,
                     const std::function<void(int key)> &pressSoftKey)
{
    switch (keyIntent(event)) {
    case KeyIntent::LeftSoftKey:
        pressSoftKey(0);
        event->accept();
        return true;
    case KeyIntent::RightSoftKey:
        pressSoftKey(1);
        event->accept();
        return true;
    case KeyIntent::Up:
    case KeyIntent::Down:
    case KeyIntent::PageUp:
    case KeyIntent::PageDown:
    case KeyIntent::Select: {
        // A key the focus holder passed up stays here; only a window that held
        // the focus itself hands it on, and from then on the target holds it.
        const QWidget *focus = window->focusWidget();
        if (!target || (focus && focus != window))
            return false;
        target->setFocus(Qt::OtherFocusReason);
        // A disabled target, for one, refuses the focus. Sending the key regardless could go round
        // without end: a key the target ignores travels up to its parents, and a window that calls
        // this again stops only because it finds the focus on the target.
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
