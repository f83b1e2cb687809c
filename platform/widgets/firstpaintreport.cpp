#include "firstpaintreport.h"

#include "zapplication.h"

#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QWidget>

#include <cstdio>

namespace Handset {

void FirstPaintReport::installIfAsked(ZApplication *application)
{
    if (qEnvironmentVariableIsEmpty("HANDSET_REPORT_FIRST_PAINT"))
        return;
    new FirstPaintReport(application);
}

FirstPaintReport::FirstPaintReport(ZApplication *application)
    : QObject(application)
    , m_application(application)
{
    application->installEventFilter(this);
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        m_waiting = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                            &FirstPaintReport::reportIfPainted);
}

bool FirstPaintReport::eventFilter(QObject *watched, QEvent *event)
{
    // A window paints itself and then its children in one go, so the first
    // paint event of any widget in the main window starts that window's paint.
    // The main widget is asked each time: programs name it after the
    // application object exists.
    if (!m_painted && event->type() == QEvent::Paint && watched->isWidgetType()) {
        const QWidget *main = m_application->mainWidget();
        if (main && static_cast<QWidget *>(watched)->window() == main->window())
            m_painted = true;
    }
    return false;
}

void FirstPaintReport::reportIfPainted()
{
    if (!m_painted)
        return;
    std::fputs("handset: first paint\n", stderr);
    std::fflush(stderr);
    disconnect(m_waiting);
    m_application->removeEventFilter(this);
    deleteLater();
}

}
