#pragma once

#include <QRect>

// Screen geometry of the phone: 240x320 portrait.
class ZGlobal {
public:
    static QSize screenSize();
    // The area between the title bar and the soft-key bar.
    static QRect getContentR(bool withInstructLine = false);
    static int titleBarHeight();
    static int softKeyBarHeight();
};
