/*
 * Computes the phone's screen areas from the constants in Handset::Look.
 */
#include "zglobal.h"

#include "handsetlook.h"

QSize ZGlobal::screenSize()
{
    return QSize(Handset::Look::ScreenWidth, Handset::Look::ScreenHeight);
}

QRect ZGlobal::getContentR(bool withInstructLine)
{
    int top = titleBarHeight();
    if (withInstructLine)
        top += Handset::Look::InstructLineHeight;
    // The top is also taken off the height, so that the area ends where the soft-key bar begins.
    const QSize screen = screenSize();
    return QRect(0, top, screen.width(), screen.height() - top - softKeyBarHeight());
}

int ZGlobal::titleBarHeight()
{
    return Handset::Look::TitleBarHeight;
}

int ZGlobal::softKeyBarHeight()
{
    return Handset::Look::SoftKeyBarHeight;
}
