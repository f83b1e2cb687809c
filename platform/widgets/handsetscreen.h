#pragma once

class QWidget;

namespace Handset {

// Where the phone screen is: a 240x320 window on a desktop, the whole screen
// under the framebuffer and VNC platforms. Every top-level window of the
// toolkit goes through here before it is shown, and windows stacked on another
// (dialogs, a popup over the main window) are placed right over it.
namespace Screen {

// True where the phone screen is the platform's whole screen (vnc, linuxfb, eglfs).
bool isWholeScreen();

// True where windows can be raised and activated (not the offscreen and minimal platforms).
bool hasWindowManagement();
// Brings a top-level window to the front where the platform can.
void bringToFront(QWidget *window);

// Sizes and places a top-level phone window before it is shown.
void prepare(QWidget *window);

// Keeps the stacking order of the phone windows shown, to find the one behind a new one.
void windowShown(QWidget *window);
void windowHidden(QWidget *window);
// The phone window that is visible under `window` (the last shown before it), or nullptr.
QWidget *windowBehind(const QWidget *window);

}

}
