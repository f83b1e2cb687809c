#pragma once

#include <functional>

class QKeyEvent;
class QWidget;

namespace Handset {

// Return, Enter or Select: the keys that activate what is current.
bool isSelectKey(int key);

// What a phone window does with a key that reaches the window itself: F1/Menu
// press the left soft key and F2/Escape/Back the right one. A list key (Up,
// Down, Page, Return, Enter, Select) reaches the window only when nothing
// inside it holds the focus, or when the focus holder left the key alone; in
// the first case `target` takes the focus and the key with it. Returns false
// for a key the window doesn't handle, which the caller passes to its base
// class.
bool handleWindowKey(QWidget *window, QKeyEvent *event, QWidget *target,
                     const std::function<void(int key)> &pressSoftKey);

}
