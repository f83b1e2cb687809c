// Measures, in a folder of 1,000,000 entries (or the count given as the first
// argument): a jump by a keypad key in the window, from the key to the
// highlight moved, against a scan of every name with the same rules (what a
// search without the sorted rows would cost), and the frame it must stay
// within; then the count of the folder's entries and bytes that the Details
// notice runs in the background, against `du -s` on the same folder, and a
// Down key step in the window while that count runs and while idle. Prints
// medians of five runs after a warm-up run, and the peak memory of the process
// before and after the jumps.
//
//   bench_keypadfind [entries] [folder]

#include "bench.h"
#include "filedialog.h"
#include "foldertally.h"
#include "keypadfind.h"
#include "zapplication.h"
#include "zlistbox.h"

#include <QDir>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>

#include <malloc.h>

#include <sys/resource.h>

namespace {

long peakKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void press(fileDialog *window, Qt::Key key, const QString &text)
{
    QWidget *target = window->focusWidget() ? window->focusWidget() : window;
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &up);
}

// The keys of one search, each pressed after the last one's search ended.
struct Search {
    const char *keys;
    const char *what;
};

}

int main(int argc, char **argv)
{
    // The window reads its folder and filter from the application's command
    // line: it gets the program's name alone.
    int appArgc = 1;
    ZApplication app(appArgc, argv, 1);
    const int entries = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    QTemporaryDir scratch;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : scratch.path() + QStringLiteral("/big");
    if (!QFileInfo(folder).isDir()) {
        std::printf("making %d entries in %s ...\n", entries, qPrintable(folder));
        std::fflush(stdout);
        Bench::makeFolder(folder, entries, 7);
    }

    // Each search ends right after its keys, as if a second had passed.
    fileDialog::setFindPause(1);
    fileDialog window;
    window.show();
    window.listDir(folder, fileDialog::ModeBrowse);
    while (window.instructText() != folder)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ZListBox *list = window.listBox();
    std::printf("rows: %d\n", list->count());
    const long peakBefore = peakKiB();

    // The first key of the program's life also folds the first plane once.
    {
        QElapsedTimer timer;
        timer.start();
        press(&window, Qt::Key_2, QStringLiteral("2"));
        std::printf("first key of the program's life (folds the first plane): %.3f ms\n", Bench::msSince(timer));
        while (window.instructText() != folder)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    const Search searches[] = {
        {"2", "first key (a b c)"},       {"7777", "same key again (p q r s), 4th"},
        {"26", "two keys narrowing"},     {"29", "two keys, second narrows to nothing"},
        {"3", "key without a match"},     {"9", "last letters (w x y z)"},
    };
    std::printf("\n%-40s %12s %14s %12s %10s\n", "search", "jump ms", "scan ms", "scan/jump", "heap KiB");
    for (const Search &search : searches) {
        KeypadFind reference;
        const QString keys = QString::fromLatin1(search.keys);
        std::vector<double> jumps;
        size_t kept = 0;
        for (int run = 0; run <= Bench::Runs; ++run) {
            const size_t heap = mallinfo2().uordblks;
            QElapsedTimer timer;
            timer.start();
            for (const QChar key : keys)
                press(&window, Qt::Key(Qt::Key_0 + (key.unicode() - u'0')), QString(key));
            if (run > 0)
                jumps.push_back(Bench::msSince(timer));
            kept = std::max(kept, mallinfo2().uordblks - std::min(heap, mallinfo2().uordblks));
            // The search ends a moment later, and the next run starts afresh.
            while (window.instructText() != folder)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        for (const QChar key : keys) {
            KeypadFind::Key k;
            KeypadFind::keyOfText(QString(key), &k);
            reference.press(k);
        }
        std::vector<double> scans;
        for (int run = 0; run <= Bench::Runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            // As far as the first match, every row for a key without one.
            int found = -1;
            for (int row = 1; row < list->count() && found < 0; ++row) {
                if (reference.matches(list->rowTextView(row, 1)))
                    found = row;
            }
            if (run > 0)
                scans.push_back(Bench::msSince(timer));
        }
        const double jump = Bench::median(jumps);
        const double scan = Bench::median(scans);
        std::printf("%-40s %12.3f %14.3f %12.1f %10.1f\n", search.what, jump, scan, scan / jump, kept / 1024.0);
    }
    std::printf("(one frame at 60 Hz: 16.7 ms)\n");
    std::printf("peak memory: %ld KiB after the listing, %ld KiB after the jumps\n", peakBefore, peakKiB());

    // The count of the Details notice against du on the same folder.
    std::vector<double> tallies;
    FolderTally::Count last;
    for (int run = 0; run <= Bench::Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        FolderTally tally(QFile::encodeName(folder));
        while (!(last = tally.count()).done)
            QThread::usleep(200);
        if (run > 0)
            tallies.push_back(Bench::msSince(timer));
    }
    std::vector<double> dus;
    for (int run = 0; run <= Bench::Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        QProcess du;
        du.start(QStringLiteral("du"), {QStringLiteral("-s"), QStringLiteral("--apparent-size"), folder});
        du.waitForFinished(-1);
        if (run > 0)
            dus.push_back(Bench::msSince(timer));
    }
    // The keys while the count runs: a Down step in the window, as the
    // notice's counting must not hold them up.
    const auto downSteps = [&](bool counting) {
        std::unique_ptr<FolderTally> running;
        if (counting)
            running = std::make_unique<FolderTally>(QFile::encodeName(folder));
        std::vector<double> steps;
        for (int i = 0; i < 200 && (!running || !running->count().done); ++i) {
            QElapsedTimer timer;
            timer.start();
            press(&window, Qt::Key_Down, QString());
            QCoreApplication::processEvents();
            steps.push_back(Bench::msSince(timer));
            QThread::usleep(2000);
        }
        return Bench::median(steps);
    };
    const double idleStep = downSteps(false);
    const double countingStep = downSteps(true);
    std::printf("\n%-40s %12.3f ms\n%-40s %12.3f ms\n", "Down key, idle", idleStep, "Down key, while counting",
                countingStep);

    const double tally = Bench::median(tallies);
    const double du = Bench::median(dus);
    std::printf("\ncount of the folder: %lld entries, %lld bytes\n", last.entries, last.bytes);
    std::printf("%-40s %12.1f ms\n%-40s %12.1f ms\n%-40s %12.2f\n", "FolderTally (Details)", tally, "du -s --apparent-size",
                du, "du/FolderTally", du / tally);
    std::printf("peak memory at the end: %ld KiB\n", peakKiB());
    return 0;
}
