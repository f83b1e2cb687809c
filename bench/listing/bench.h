#pragma once

// Shared pieces of bench_listing: timing, the generated folders, the peers and
// the programs started from outside.

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QEvent>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <vector>

namespace Bench {

// Every figure is the median of this many timed runs after one warm-up run.
const int Runs = 5;

inline double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// `run` returns the time of one run in ms.
inline double medianOfRuns(const std::function<double()> &run)
{
    run();
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i)
        times.push_back(run());
    return median(times);
}

inline double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Counts the paint events a widget receives.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget *widget)
    {
        widget->installEventFilter(this);
    }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
};

// Runs the event loop until the widget has been painted since `paintsBefore`
// and the loop has nothing left to do: no posted event, no timer due.
inline bool settle(const PaintWatch &watch, int paintsBefore, int timeoutMs = 60000)
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        while (dispatcher->processEvents(QEventLoop::AllEvents)) {
        }
        if (watch.count() > paintsBefore)
            return true;
        if (timer.elapsed() > timeoutMs)
            return false;
    }
}

struct Folder {
    QString path;
    int entries = 0;
    int folders = 0;
    int hidden = 0;
};

// A folder of `entries` entries, one in ten a folder, names in mixed case and
// a few in other scripts, one in 25 hidden, created in shuffled order.
Folder makeFolder(const QString &path, int entries, unsigned seed);

// One run of `ls <option> folder` (-l by default; -f reads without sorting or
// stat), its output to /dev/null, wall time in ms.
double lsMs(const QString &folder, const char *option = "-l");
// One run of a program to its exit, its output to /dev/null, wall time in ms
// (-1 when it fails).
double commandMs(const QString &program, const QStringList &args);
// QFileSystemModel filling a shown QListView with the folder until all
// `entries` rows are there and painted; wall time in ms.
double fileSystemModelMs(const QString &folder, int entries);

struct Start {
    double ms = -1;
    double peakMiB = -1;
    QByteArray output;   // what the program printed on stderr, for a failure
};

// Starts the program with HANDSET_REPORT_FIRST_PAINT set and the extra
// environment ("NAME=value"), times it until it reports its first paint, reads
// its peak memory (VmHWM) at that moment and kills it.
Start startToFirstPaint(const QString &program, const QStringList &args, const QStringList &environment);

}
