#pragma once

#include <functional>

class QKeyEvent;
class QWidget;

namespace Handset {

// What a phone window does with a key that reaches the window itself: an open
// options menu takes every key; F1/Menu press the left soft key and
// F2/Escape/Back the right one; the list keys (Up, Down, Page, Return, Enter,
// Select) go on to `target` as if it had the focus. `routing` guards against a
// key the target hands back up. Returns false for a key the window doesn't
// handle, which the caller passes to its base class.
bool routeWindowKey(QWidget *window, QKeyEvent *event, QWidget *target, bool &routing,
                    const std::function<void(int key)> &pressSoftKey);

}
