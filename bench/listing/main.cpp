// Measures the file manager's folder listing and the start of both programs,
// each against peers measured in the same run, and prints Markdown tables
// (bench/all.sh puts them together for the README). Every figure is a median
// of alternated runs after a warm-up round; every ratio is of two medians of
// the same run. What is timed says which it is:
//
// --whole     whole processes, from their start: the file manager until its
//             window shows the folder's rows painted and idle (it says so on
//             stderr: HANDSET_REPORT_FIRST_PAINT, platform/widgets/
//             firstpaintreport.h), with its reader on two threads and on one
//             (HANDSET_READER_THREADS=1), against a bare getdents64 loop
//             (bench_dirread), `ls -f` and `ls -l` to their exit, on folders
//             of 1,000 to 1,000,000 entries; with the file manager's peak
//             memory (VmHWM).
// --inprocess steps inside one process: listDir from the call until every
//             row is in the list, painted and the loop idle, against the same
//             step of QFileSystemModel in a QListView; a Down key step.
// --starts    whole processes from their start to their first painted
//             window: both programs against a bare Qt Widgets window and one
//             with a label; with --platform=xcb on the X server of DISPLAY.
//
// The folders go into a temporary folder under --dir (default: the system's
// temporary folder), so that a run on tmpfs and one on ext4 compare the two.
//
//   build/bin/bench_listing [--whole] [--inprocess] [--starts] [--platform=xcb] [--dir=/var/tmp]
//                           [--sizes=1000,100000,500000,1000000]

#include "bench.h"
#include "filedialog.h"
#include "zapplication.h"
#include "zlistbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/vfs.h>

using namespace Bench;

namespace {

// Whole-process rounds: each program once per round, in turn.
const int Rounds = 7;
const int StartRounds = 15;

QString ms(double value)
{
    if (value < 0)
        return QStringLiteral("failed");
    return value < 10 ? QString::number(value, 'f', 2) : QString::number(value, 'f', 1);
}

QString ratio(double value, double peer)
{
    return value > 0 && peer > 0 ? QString::number(value / peer, 'f', 2) : QStringLiteral("-");
}

QString entries(int n)
{
    return QLocale(QLocale::English).toString(n);
}

void line(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

QString fileSystem(const QString &path)
{
    struct statfs fs;
    if (::statfs(QFile::encodeName(path).constData(), &fs) != 0)
        return QStringLiteral("unknown");
    switch (fs.f_type) {
    case 0x01021994:
        return QStringLiteral("tmpfs");
    case 0xef53:
        return QStringLiteral("ext4");
    default:
        return QStringLiteral("file system 0x%1").arg(quint64(fs.f_type), 0, 16);
    }
}

// Runs the loop until the list holds `rows` rows, has been painted since it
// got the last of them and the loop has nothing left to do.
bool settleRows(const PaintWatch &watch, const ZListBox *list, int rows, int timeoutMs = 60000)
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    QElapsedTimer timer;
    timer.start();
    int paintsWhenFull = -1;
    for (;;) {
        while (dispatcher->processEvents(QEventLoop::AllEvents)) {
            if (paintsWhenFull < 0 && list->count() >= rows)
                paintsWhenFull = watch.count();
        }
        if (paintsWhenFull < 0 && list->count() >= rows)
            paintsWhenFull = watch.count();
        if (paintsWhenFull >= 0 && watch.count() > paintsWhenFull)
            return true;
        if (timer.elapsed() > timeoutMs)
            return false;
        if (paintsWhenFull < 0)
            dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// listDir in ModeBrowse from the call until all its rows are in and painted.
// Each run starts from a listing of `from`, untimed: the small parent
// folder, as when the user walks into the folder.
double listDirMs(fileDialog &window, const QString &from, const Folder &folder)
{
    PaintWatch watch(window.listBox()->viewport());
    window.listDir(from, fileDialog::ModeBrowse);
    settle(watch, watch.count());
    QElapsedTimer timer;
    timer.start();
    window.listDir(folder.path, fileDialog::ModeBrowse);
    if (!settleRows(watch, window.listBox(), 1 + folder.entries))
        return -1;
    return msSince(timer);
}

// One Down key step with its repaint, for many steps down the list.
std::vector<double> downKeySteps(fileDialog &window, int steps)
{
    ZListBox *list = window.listBox();
    PaintWatch watch(list->viewport());
    std::vector<double> times;
    for (int i = 0; i <= steps; ++i) {
        const int paints = watch.count();
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &release);
        if (!settle(watch, paints))
            return {};
        // The first step only makes the first row current.
        if (i > 0)
            times.push_back(msSince(timer));
    }
    return times;
}

bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    const QDir source(from);
    for (const QFileInfo &entry : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() ? !copyTree(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

void inProcess(const QString &root, const std::vector<Folder> &folders)
{
    fileDialog window;
    window.show();
    {
        PaintWatch watch(window.listBox()->viewport());
        settle(watch, -1);
    }
    line(QStringLiteral("In-process steps, Qt's offscreen platform, median of %1 runs after a warm-up. listDir: from "
                        "the call until every row is in the list and painted and the loop idle. QFileSystemModel: "
                        "the same step for a QListView on the same folder (up to 100,000 entries).")
             .arg(Runs));
    line(QString());
    line(QStringLiteral("| entries | listDir | QFileSystemModel + QListView | ratio |"));
    line(QStringLiteral("|---:|---:|---:|---:|"));
    for (const Folder &f : folders) {
        const double list = medianOfRuns([&] { return listDirMs(window, root, f); });
        const double model = f.entries <= 100000 ? medianOfRuns([&] { return fileSystemModelMs(f.path, f.entries); }) : -1;
        line(QStringLiteral("| %1 | %2 ms | %3 | %4 |")
                 .arg(entries(f.entries), ms(list), model < 0 ? QStringLiteral("-") : ms(model) + QStringLiteral(" ms"),
                      ratio(list, model)));
    }
    line(QString());

    // The Down key in the 100,000-row list (or the largest below it).
    const Folder *big = nullptr;
    for (const Folder &f : folders) {
        if (f.entries <= 100000)
            big = &f;
    }
    if (!big)
        return;
    window.listDir(big->path, fileDialog::ModeBrowse);
    {
        PaintWatch watch(window.listBox()->viewport());
        settleRows(watch, window.listBox(), 1 + big->entries);
    }
    const std::vector<double> steps = downKeySteps(window, 300);
    line(QStringLiteral("In-process Down key step in %1 rows, from the key event sent to the list until its repaint: "
                        "median %2 ms, slowest %3 ms of %4 steps.")
             .arg(entries(window.listBox()->count()), ms(median(steps)),
                  ms(steps.empty() ? -1 : *std::max_element(steps.begin(), steps.end())))
             .arg(steps.size()));
    line(QString());
    window.listDir(root, fileDialog::ModeBrowse);
}

struct Series {
    std::vector<double> ms;
    std::vector<double> peak;
};

// The whole file manager process on a folder, on two reader threads and on
// one, against the bare read, `ls -f` and `ls -l`, in turn in every round.
void wholeProcess(const QString &bin, const std::vector<Folder> &folders, const QStringList &environment)
{
    line(QStringLiteral("Whole processes, from their start: `filemanager FOLDER` until its window shows the rows "
                        "painted and idle (Qt's offscreen platform), `bench_dirread FOLDER` (a bare getdents64 loop), "
                        "`ls -f` and `ls -l` until they exit; in turn, median of %1 rounds after a warm-up round. "
                        "Ratios are of the medians. Threads: the file manager's own at most at once, its window's "
                        "included: reading, sorting while reading and merging at the end (`HANDSET_READER_THREADS=1`: "
                        "one reading and sorting thread beside the window's).")
             .arg(Rounds));
    line(QString());
    line(QStringLiteral("| entries | filemanager, 4 threads | 2 threads | getdents64 loop | `ls -f` | `ls -l` "
                        "| 4 threads / getdents64 | 2 threads / getdents64 | 4 threads / `ls -f` | 4 threads / `ls -l` "
                        "| peak memory, 4 threads | 2 threads |"));
    line(QStringLiteral("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"));
    const QStringList oneThread = environment + QStringList{QStringLiteral("HANDSET_READER_THREADS=1")};
    const QString filemanager = bin + QLatin1String("/filemanager");
    for (const Folder &f : folders) {
        Series two, one;
        std::vector<double> bare, lsF, lsL;
        bool failed = false;
        for (int round = 0; round <= Rounds; ++round) {
            const Start a = startToFirstPaint(filemanager, {f.path}, environment);
            const Start b = startToFirstPaint(filemanager, {f.path}, oneThread);
            const double c = commandMs(bin + QLatin1String("/bench_dirread"), {f.path});
            const double d = lsMs(f.path, "-f");
            const double e = lsMs(f.path, "-l");
            if (a.ms < 0 || b.ms < 0) {
                std::fprintf(stderr, "filemanager did not report its first paint: %s\n", (a.ms < 0 ? a : b).output.constData());
                failed = true;
            }
            if (round == 0)
                continue;
            two.ms.push_back(a.ms);
            two.peak.push_back(a.peakMiB);
            one.ms.push_back(b.ms);
            one.peak.push_back(b.peakMiB);
            bare.push_back(c);
            lsF.push_back(d);
            lsL.push_back(e);
        }
        const double t2 = failed ? -1 : median(two.ms);
        const double t1 = failed ? -1 : median(one.ms);
        const double floor = median(bare);
        line(QStringLiteral("| %1 | %2 ms | %3 ms | %4 ms | %5 ms | %6 ms | %7 | %8 | %9 | %10 | %11 MiB | %12 MiB |")
                 .arg(entries(f.entries), ms(t2), ms(t1), ms(floor), ms(median(lsF)), ms(median(lsL)),
                      ratio(t2, floor), ratio(t1, floor), ratio(t2, median(lsF)))
                 .arg(ratio(t2, median(lsL)), QString::number(median(two.peak), 'f', 1),
                      QString::number(median(one.peak), 'f', 1)));
    }
    line(QString());
}

struct Program {
    QString name;
    QString path;
    QStringList args;
    Series runs;
};

void starts(const QString &root, const QString &bin, const QByteArray &platform, const QStringList &environment)
{
    const QString vorlaineFolder = root + QLatin1String("/apps/vorlaine");
    bool vorlaineCopied = QDir().mkpath(vorlaineFolder)
                          && QFile::copy(bin + QLatin1String("/Vorlaine"), vorlaineFolder + QLatin1String("/Vorlaine"));
    for (const char *data : {"img", "lang", "skin"})
        vorlaineCopied = vorlaineCopied && copyTree(bin + QLatin1Char('/') + QLatin1String(data), vorlaineFolder + QLatin1Char('/') + QLatin1String(data));
    if (!vorlaineCopied)
        std::fprintf(stderr, "Vorlaine could not be copied from %s\n", qPrintable(bin));
    const QString emptyFolder = root + QLatin1String("/empty");
    QDir().mkpath(emptyFolder);

    std::vector<Program> programs = {
        {QStringLiteral("bare Qt Widgets window (`bench_minimal`)"), bin + QLatin1String("/bench_minimal"), {}, {}},
        {QStringLiteral("window with one label (`bench_minimal --text`)"), bin + QLatin1String("/bench_minimal"),
         {QStringLiteral("--text")}, {}},
        {QStringLiteral("`filemanager` on an empty folder"), bin + QLatin1String("/filemanager"), {emptyFolder}, {}},
        {QStringLiteral("`Vorlaine`"), vorlaineFolder + QLatin1String("/Vorlaine"), {}, {}},
    };
    for (int round = 0; round <= StartRounds; ++round) {
        for (Program &program : programs) {
            const Start start = startToFirstPaint(program.path, program.args, environment);
            if (start.ms < 0)
                std::fprintf(stderr, "%s did not report its first paint: %s\n", qPrintable(program.name), start.output.constData());
            else if (round > 0) {
                program.runs.ms.push_back(start.ms);
                program.runs.peak.push_back(start.peakMiB);
            }
        }
    }
    line(QStringLiteral("Whole processes from their start to their first painted window (QT_QPA_PLATFORM=%1), in turn, "
                        "median of %2 rounds after a warm-up round; ratios of the medians.")
             .arg(QString::fromLatin1(platform))
             .arg(StartRounds));
    line(QString());
    line(QStringLiteral("| program | start to first paint | / bare window | / one label | peak memory |"));
    line(QStringLiteral("|---|---:|---:|---:|---:|"));
    const double bare = median(programs[0].runs.ms);
    const double label = median(programs[1].runs.ms);
    for (const Program &p : programs) {
        const double t = median(p.runs.ms);
        line(QStringLiteral("| %1 | %2 ms | %3 | %4 | %5 MiB |")
                 .arg(p.name, ms(t), ratio(t, bare), ratio(t, label), QString::number(median(p.runs.peak), 'f', 1)));
    }
    line(QString());
}

}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    bool whole = false;
    bool inprocess = false;
    bool startsToo = false;
    QByteArray platform = "offscreen";
    QString base = QDir::tempPath();
    std::vector<int> sizes = {1000, 100000, 500000, 1000000};
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--whole")
            whole = true;
        else if (arg == "--inprocess")
            inprocess = true;
        else if (arg == "--starts")
            startsToo = true;
        else if (arg.startsWith("--platform="))
            platform = arg.mid(11);
        else if (arg.startsWith("--dir="))
            base = QFile::decodeName(arg.mid(6));
        else if (arg.startsWith("--sizes=")) {
            sizes.clear();
            for (const QByteArray &n : arg.mid(8).split(','))
                sizes.push_back(n.toInt());
        } else {
            std::fprintf(stderr, "usage: bench_listing [--whole] [--inprocess] [--starts] [--platform=NAME] "
                                 "[--dir=FOLDER] [--sizes=N,N,...]\n");
            return 2;
        }
    }
    if (!whole && !inprocess && !startsToo)
        whole = inprocess = startsToo = true;
    QTemporaryDir dir(base + QLatin1String("/bench_listing-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "bench_listing: no temporary folder\n");
        return 1;
    }
    const QString root = dir.path();
    const QString handsetRoot = root + QLatin1String("/handset");
    QDir().mkpath(handsetRoot);
    qputenv("EZX_ROOT", QFile::encodeName(handsetRoot));

    // The window reads its start folder from the command line, as the program does.
    QByteArray arg0 = argc > 0 ? QByteArray(argv[0]) : QByteArray("bench_listing");
    QByteArray arg1 = QFile::encodeName(root);
    char *args[] = {arg0.data(), arg1.data(), nullptr};
    int count = 2;
    ZApplication app(count, args, 1);
    const QString bin = QCoreApplication::applicationDirPath();
    const QStringList environment = {QStringLiteral("QT_QPA_PLATFORM=") + QString::fromLatin1(platform),
                                     QStringLiteral("EZX_ROOT=") + handsetRoot};

    std::vector<Folder> folders;
    if (whole || inprocess) {
        QElapsedTimer made;
        made.start();
        for (const int size : sizes)
            folders.push_back(makeFolder(QStringLiteral("%1/f%2").arg(root).arg(size), size, unsigned(size)));
        std::fprintf(stderr, "bench_listing: folders made under %s (%s) in %.0f s\n", qPrintable(root),
                     qPrintable(fileSystem(root)), msSince(made) / 1000);
        line(QStringLiteral("Folders on %1: one entry in ten a folder, one in 25 hidden, mixed-case names and a few "
                            "in other scripts, made in shuffled order; warm cache.")
                 .arg(fileSystem(root)));
        line(QString());
    }
    if (whole)
        wholeProcess(bin, folders, environment);
    if (inprocess)
        inProcess(root, folders);
    if (startsToo)
        starts(root, bin, platform, environment);
    return 0;
}
