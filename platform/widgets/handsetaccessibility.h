#pragma once

#include <functional>

namespace Handset {

// Where Qt's accessibility bridge speaks over the session bus (X11 and
// Wayland), the first widget that tells it of a change connects it to that
// bus, and the GUI thread waits while the bus is found or, where there is
// none, while an attempt to start one fails. The connection is one per
// process, so it can be made beforehand on another thread.
namespace Accessibility {

// Connects to the session bus on the thread that runs it, where the
// platform's bridge would; empty on platforms without one. Call it once the
// application object exists, and run the task before the first window has
// text to tell the bridge of, or as soon as can be.
std::function<void()> busConnectionTask();

}

}
