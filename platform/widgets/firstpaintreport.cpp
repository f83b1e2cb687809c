#include "firstpaintreport.h"

#include "zapplication.h"

#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QWidget>

#include <cstdio>

namespace Handset {

namespace {

// What brings a paint of the window after it, unlike a timer's tick.
bool changesTheScreen(QEvent::Type type)
{
    switch (type) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::LayoutRequest:
    case QEvent::PolishRequest:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::MetaCall:
        return true;
    default:
        return false;
    }
}

}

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
    if (watched->isWidgetType()) {
        const QWidget *main = m_application->mainWidget();
        if (main && static_cast<QWidget *>(watched)->window() == main->window()) {
            if (changesTheScreen(event->type()))
                ++m_windowEvents;
            if (!s_busy && event->type() == QEvent::Paint)
                m_painted = true;
        }
    }
    return false;
}

void FirstPaintReport::reportIfPainted()
{
    if (!m_painted || s_busy || m_settling)
        return;
    // The loop is about to wait, yet what it has been given for the window
    // (a queued show of its scroll bar and the paint after it) may still be
    // waiting its turn: a round of its own comes after all of that.
    m_settling = true;
    m_eventsBefore = m_windowEvents;
    QMetaObject::invokeMethod(this, &FirstPaintReport::reportIfSettled, Qt::QueuedConnection);
}

void FirstPaintReport::reportIfSettled()
{
    m_settling = false;
    if (!m_painted || s_busy)
        return;
    if (m_windowEvents != m_eventsBefore) {
        m_settling = true;
        m_eventsBefore = m_windowEvents;
        QMetaObject::invokeMethod(this, &FirstPaintReport::reportIfSettled, Qt::QueuedConnection);
        return;
    }
    s_report = nullptr;
    std::fputs("handset: first paint\n", stderr);
    std::fflush(stderr);
    disconnect(m_waiting);
    m_application->removeEventFilter(this);
    deleteLater();
}

}
