/*
 * Runs xdotool afresh for each question; waitForWindows repeats the window listing and the focus
 * query until both agree.
 */
#include "xwindows.h"

#include "testsupport.h"
#include "virtualdisplay.h"

namespace TestSupport {

QList<QByteArray> visibleWindows(const VirtualDisplay &display, const QString &windowClass)
{
    // xdotool search exits non-zero when nothing matches, which is an answer here.
    const ProcessResult result = runProcess("xdotool", {"search", "--onlyvisible", "--class", windowClass},
                                            display.clientEnvironment(), 15000);
    QList<QByteArray> ids = result.out.trimmed().split('\n');
    // Splitting empty output gives one empty entry, which would count as a window; no match must
    // give size 0.
    ids.removeAll(QByteArray());
    return ids;
}

bool waitForWindows(const VirtualDisplay &display, const QString &windowClass, int count, const QByteArray &notThis,
                    int timeoutMs)
{
    return waitFor([&] {
        const QList<QByteArray> ids = visibleWindows(display, windowClass);
        // With an old popup's id as notThis, its replacement is noticed even though the count
        // stays the same.
        if (ids.size() != count || ids.last() == notThis)
            return false;
        const ProcessResult focus = runProcess("xdotool", {"getwindowfocus"}, display.clientEnvironment(), 15000);
        return focus.out.trimmed() == ids.last();
    }, timeoutMs);
}

}
