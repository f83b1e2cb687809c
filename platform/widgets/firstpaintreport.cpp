#include "firstpaintreport.h"

#include "zapplication.h"

#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QWidget>

#include <cstdio>

namespace Handset {

FirstPaintReport *FirstPaintReport::s_report = nullptr;
bool FirstPaintReport::s_busy = false;

void FirstPaintReport::installIfAsked(ZApplication *application)
{
    if (qEnvironmentVariableIsEmpty("HANDSET_REPORT_FIRST_PAINT"))
        return;
    s_report = new FirstPaintReport(application);
}

void FirstPaintReport::setBusy(bool busy)
{
    s_busy = busy;
    if (busy && s_report)
        s_report->m_painted = false;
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
    if (!m_painted && !s_busy && event->type() == QEvent::Paint && watched->isWidgetType()) {
        const QWidget *main = m_application->mainWidget();
        if (main && static_cast<QWidget *>(watched)->window() == main->window())
            m_painted = true;
    }
    return false;
}

void FirstPaintReport::reportIfPainted()
{
    if (!m_painted || s_busy)
        return;
    s_report = nullptr;
    std::fputs("handset: first paint\n", stderr);
    std::fflush(stderr);
    disconnect(m_waiting);
    m_application->removeEventFilter(this);
    deleteLater();
}

}
