#pragma once

#include <QObject>

class ZApplication;

namespace Handset {

// For the benchmarks, which start a program and must see from outside when its
// window is on the screen. With HANDSET_REPORT_FIRST_PAINT set in the
// environment, the program prints the one line "handset: first paint" on
// stderr once its main widget has been painted for the first time and the
// event loop next waits for events. Without the variable nothing is installed.
class FirstPaintReport : public QObject {
    Q_OBJECT
public:
    static void installIfAsked(ZApplication *application);
    // While a program is busy filling its window (a folder read off the GUI
    // thread), a paint doesn't count: the report waits for the first paint
    // after it is done.
    static void setBusy(bool busy);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FirstPaintReport(ZApplication *application);
    void reportIfPainted();
    // Reports once a round of the loop went by without anything for the window.
    void reportIfSettled();

    ZApplication *m_application = nullptr;
    QMetaObject::Connection m_waiting;
    bool m_painted = false;
    bool m_settling = false;
    // Events the main window got, and their count when the round began.
    quint64 m_windowEvents = 0;
    quint64 m_eventsBefore = 0;
    static FirstPaintReport *s_report;
    static bool s_busy;
};

}
