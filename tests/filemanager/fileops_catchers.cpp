/*
 * Receives every file URL opened through QDesktopServices while a DocumentCatcher lives, and notes
 * for each whether a deathDlg was visible at that moment.
 */
#include "fileops_catchers.h"

#include "deathdlg.h"

#include <QDesktopServices>

namespace FileOps {

DocumentCatcher::DocumentCatcher()
{
    // The handler is called by its name, so open() must stay a slot.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

DocumentCatcher::~DocumentCatcher()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void DocumentCatcher::open(const QUrl &url)
{
    opened.append(url.toLocalFile());
    bool shown = false;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<deathDlg *>(widget) && widget->isVisible())
            shown = true;
    runnerShown.append(shown);
}

}
