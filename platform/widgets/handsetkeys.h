#pragma once

#include <functional>

class QKeyEvent;
class QWidget;

namespace Handset {

// What a key means on the handset, whichever key of the keyboard or keypad
// gave it. Every widget of the toolkit switches on these, never on Qt keys.
enum class KeyIntent {
    None,
    Up,
    Down,
    PageUp,
    PageDown,
    Select,
    LeftSoftKey,
    RightSoftKey,
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
};

// The one table of the handset's keys: Up, Down, Page Up, Page Down; Return,
// Enter and Select select; F1 and Menu are the left soft key, F2, Escape and
// Back the right one; 0 to 9 (keypad or not) are the digits. Any other key is
// None.
KeyIntent keyIntent(int qtKey);
KeyIntent keyIntent(const QKeyEvent *event);
// 0 to 9 for a digit intent, -1 for any other.
int digitOf(KeyIntent intent);

// Soft key 0 or 1 as if its key were pressed: the key goes to what holds the
// focus in `window` (an open menu takes it there) and from there, when left
// alone, up to the window. A tap on a soft-key label goes this way.
void sendSoftKey(QWidget *window, int key);

// What a phone window does with a key that reaches the window itself: the
// soft-key intents press soft key 0 or 1. A list intent (Up, Down, Page,
// Select) reaches the window only when nothing inside it holds the focus, or
// when the focus holder left the key alone; in the first case `target` takes
// the focus and the key with it. Returns false for a key the window doesn't
// handle, which the caller passes to its base class.
bool handleWindowKey(QWidget *window, QKeyEvent *event, QWidget *target,
                     const std::function<void(int key)> &pressSoftKey);

}
