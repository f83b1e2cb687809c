// Measures the file manager's folder listing, the start of both programs to
// their first painted window and their peak memory, each against its peers in
// the same run: `ls -l` and QFileSystemModel in a QListView on the same
// folders, and a bare Qt Widgets program for the start and the memory.
//
// Everything runs on Qt's offscreen platform. Each figure is the median of
// five runs after a warm-up run, fifteen for the starts. One line per figure
// and per ratio; exits 0. The programs say when their window is painted: see
// HANDSET_REPORT_FIRST_PAINT in platform/widgets/firstpaintreport.h.
//
// The whole file manager process, from its start until its window shows the
// folder painted and idle, is also measured against `ls -f` and `ls -l` on
// the same folder, with its peak memory: at 1,000, 10,000 and 100,000
// entries, and with --large also at 500,000 and 1,000,000. The folders go
// into a temporary folder under --dir (default: the system's temporary
// folder), so a run on tmpfs and one on the ordinary disk compare the two.
//
// --starts measures only the starts of the programs and their memory;
// --platform=xcb starts the programs on the X server named by DISPLAY
// (bench/listing/xvfb.sh runs the bench on a private Xvfb) instead of Qt's
// offscreen platform.
//
//   build/bin/bench_listing [--large] [--starts] [--platform=xcb] [--dir=/var/tmp]

#include "bench.h"
#include "filedialog.h"
#include "zapplication.h"
#include "zlistbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <cstdio>

using namespace Bench;

namespace {

const int Sizes[] = {1000, 10000, 100000};

void figure(const QString &what, double value, const char *unit, const QString &target = QString())
{
    std::printf("%s: %.2f %s%s\n", qPrintable(what), value, unit,
                target.isEmpty() ? "" : qPrintable(QStringLiteral(" (target %1)").arg(target)));
    std::fflush(stdout);
}

void ratio(const QString &what, double value, double peer, const QString &target = QString())
{
    std::printf("%s: %.3f%s\n", qPrintable(what), peer > 0 ? value / peer : -1.0,
                target.isEmpty() ? "" : qPrintable(QStringLiteral(" (target %1)").arg(target)));
    std::fflush(stdout);
}

// listDir in ModeBrowse from the call until the list is painted and the loop
// is idle. Each run starts from a listing of `from`, untimed: the small parent
// folder, as when the user walks into the folder.
double listDirMs(fileDialog &window, const QString &from, const QString &folder)
{
    PaintWatch watch(window.listBox()->viewport());
    window.listDir(from, fileDialog::ModeBrowse);
    settle(watch, watch.count());
    const int paints = watch.count();
    QElapsedTimer timer;
    timer.start();
    window.listDir(folder, fileDialog::ModeBrowse);
    if (!settle(watch, paints))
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

struct Program {
    QString name;
    QString path;
    QStringList args;
    double ms = -1;
    double peakMiB = -1;
};

// Process starts swing with the machine's load, so the programs take turns, one
// start each per round, and each figure is the median of StartRuns rounds
// after a warm-up round.
const int StartRuns = 3 * Runs;

void measureStarts(const std::initializer_list<Program *> &programs, const QStringList &environment)
{
    std::vector<std::vector<double>> times(programs.size());
    std::vector<std::vector<double>> peaks(programs.size());
    for (int round = 0; round <= StartRuns; ++round) {
        size_t i = 0;
        for (Program *program : programs) {
            const Start start = startToFirstPaint(program->path, program->args, environment);
            if (start.ms < 0)
                std::printf("%s did not report its first paint: %s\n", qPrintable(program->name), start.output.constData());
            else if (round > 0) {
                times[i].push_back(start.ms);
                peaks[i].push_back(start.peakMiB);
            }
            ++i;
        }
    }
    size_t i = 0;
    for (Program *program : programs) {
        program->ms = median(times[i]);
        program->peakMiB = median(peaks[i]);
        ++i;
    }
}

}

// The whole file manager process on a folder against `ls -f` and `ls -l` on
// it, taking turns, one start each per round.
void measureWholeProcess(const QString &filemanager, const Folder &folder, const QStringList &environment, int rounds)
{
    std::vector<double> fm, lsF, lsL, peaks;
    for (int round = 0; round <= rounds; ++round) {
        const Start start = startToFirstPaint(filemanager, {folder.path}, environment);
        const double f = lsMs(folder.path, "-f");
        const double l = lsMs(folder.path, "-l");
        if (start.ms < 0) {
            std::printf("filemanager did not report its first paint: %s\n", start.output.constData());
            continue;
        }
        if (round == 0)
            continue;
        fm.push_back(start.ms);
        peaks.push_back(start.peakMiB);
        lsF.push_back(f);
        lsL.push_back(l);
    }
    const QString n = QString::number(folder.entries);
    const double ms = median(fm);
    const double f = median(lsF);
    const double l = median(lsL);
    const double peak = median(peaks);
    const bool big = folder.entries >= 500000;
    figure(QStringLiteral("whole process start to painted, filemanager, %1 entries, median of %2").arg(n).arg(fm.size()), ms, "ms");
    figure(QStringLiteral("ls -f, %1 entries").arg(n), f, "ms");
    figure(QStringLiteral("ls -l, %1 entries").arg(n), l, "ms");
    ratio(QStringLiteral("whole process, filemanager / ls -f, %1 entries").arg(n), ms, f,
          big ? QStringLiteral("<= 1.5") : QString());
    ratio(QStringLiteral("whole process, filemanager / ls -l, %1 entries").arg(n), ms, l);
    figure(QStringLiteral("peak memory (VmHWM), filemanager, %1 entries").arg(n), peak, "MiB",
           folder.entries == 500000 ? QStringLiteral("<= 75 MiB")
                                    : folder.entries == 1000000 ? QStringLiteral("<= 100 MiB") : QString());
    figure(QStringLiteral("peak memory per entry, filemanager, %1 entries").arg(n), peak * 1048576.0 / folder.entries, "bytes");
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    bool large = false;
    bool startsOnly = false;
    QByteArray platform = "offscreen";
    QString base = QDir::tempPath();
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--large")
            large = true;
        else if (arg == "--starts")
            startsOnly = true;
        else if (arg.startsWith("--platform="))
            platform = arg.mid(11);
        else if (arg.startsWith("--dir="))
            base = QFile::decodeName(arg.mid(6));
        else {
            std::fprintf(stderr, "usage: bench_listing [--large] [--starts] [--platform=NAME] [--dir=FOLDER]\n");
            return 2;
        }
    }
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

    std::printf("bench_listing: programs started with QT_QPA_PLATFORM=%s, median of %d runs after a warm-up, LANG=%s\n", platform.constData(), Runs,
                qgetenv("LANG").constData());
    std::printf("folders under %s\n", qPrintable(root));
    QElapsedTimer made;
    made.start();
    std::vector<Folder> folders;
    for (const int size : Sizes)
        folders.push_back(makeFolder(QStringLiteral("%1/f%2").arg(root).arg(size), size, unsigned(size)));
    for (const Folder &f : folders)
        std::printf("folder of %d entries: %d folders, %d hidden\n", f.entries, f.folders, f.hidden);
    figure(QStringLiteral("folders made in"), msSince(made), "ms");

    if (!startsOnly) {
        fileDialog window;
        window.show();
        {
            PaintWatch watch(window.listBox()->viewport());
            settle(watch, -1);
        }

        std::vector<double> listTimes;
        for (const Folder &f : folders) {
            const double list = medianOfRuns([&] { return listDirMs(window, root, f.path); });
            const double ls = medianOfRuns([&] { return lsMs(f.path); });
            const double model = medianOfRuns([&] { return fileSystemModelMs(f.path, f.entries); });
            listTimes.push_back(list);
            const QString n = QString::number(f.entries);
            figure(QStringLiteral("listDir, %1 entries").arg(n), list, "ms");
            figure(QStringLiteral("ls -l, %1 entries").arg(n), ls, "ms");
            figure(QStringLiteral("QFileSystemModel+QListView, %1 entries").arg(n), model, "ms");
            ratio(QStringLiteral("listDir / ls -l, %1 entries").arg(n), list, ls,
                  f.entries == 100000 ? QStringLiteral("<= 0.35") : QString());
            ratio(QStringLiteral("listDir / QFileSystemModel+QListView, %1 entries").arg(n), list, model);
        }
        for (size_t i = 0; i < folders.size(); ++i)
            figure(QStringLiteral("listDir per entry, %1 entries").arg(folders[i].entries),
                   listTimes[i] * 1000.0 / qMax(1, folders[i].entries), "us");
        for (size_t i = 1; i < folders.size(); ++i)
            ratio(QStringLiteral("listDir %1 / listDir %2 entries").arg(folders[i].entries).arg(folders[i - 1].entries),
                  listTimes[i], listTimes[i - 1], QStringLiteral("about %1, linear").arg(folders[i].entries / folders[i - 1].entries));

        // The Down key in the 100,000-row list.
        window.listDir(folders.back().path, fileDialog::ModeBrowse);
        {
            PaintWatch watch(window.listBox()->viewport());
            settle(watch, -1);
        }
        const std::vector<double> steps = downKeySteps(window, 300);
        const QString rows = QString::number(window.listBox()->count());
        // Walking out of the big folder: the list lets go of its rows first.
        const double leave = medianOfRuns([&] { return listDirMs(window, folders.back().path, root); });
        figure(QStringLiteral("Down key step with repaint, %1 rows, median of %2 steps").arg(rows).arg(steps.size()),
               median(steps), "ms", QStringLiteral("< 2 ms"));
        figure(QStringLiteral("Down key step with repaint, %1 rows, slowest of %2 steps").arg(rows).arg(steps.size()),
               steps.empty() ? -1 : *std::max_element(steps.begin(), steps.end()), "ms", QStringLiteral("< 2 ms"));
        figure(QStringLiteral("listDir of the small parent folder right after the %1-entry folder").arg(folders.back().entries),
               leave, "ms");
        window.listDir(root, fileDialog::ModeBrowse);
    }

    // The programs, started from outside until their first painted window.
    const QString vorlaineFolder = root + QLatin1String("/apps/vorlaine");
    bool vorlaineCopied = QDir().mkpath(vorlaineFolder)
                          && QFile::copy(bin + QLatin1String("/Vorlaine"), vorlaineFolder + QLatin1String("/Vorlaine"));
    for (const char *data : {"img", "lang", "skin"})
        vorlaineCopied = vorlaineCopied && copyTree(bin + QLatin1Char('/') + QLatin1String(data), vorlaineFolder + QLatin1Char('/') + QLatin1String(data));
    if (!vorlaineCopied)
        std::printf("Vorlaine could not be copied from %s\n", qPrintable(bin));
    const QString emptyFolder = root + QLatin1String("/empty");
    QDir().mkpath(emptyFolder);

    Program minimal{QStringLiteral("minimal Qt Widgets program"), bin + QLatin1String("/bench_minimal"), {}};
    // The bare window draws no text and so never loads a font; this one shows one word.
    Program minimalText{QStringLiteral("minimal Qt Widgets program with one label"),
                        bin + QLatin1String("/bench_minimal"), {QStringLiteral("--text")}};
    Program fmBig{QStringLiteral("filemanager on %1 entries").arg(folders.back().entries),
                  bin + QLatin1String("/filemanager"), {folders.back().path}};
    Program fmEmpty{QStringLiteral("filemanager on an empty folder"), bin + QLatin1String("/filemanager"), {emptyFolder}};
    Program vorlaine{QStringLiteral("Vorlaine"), vorlaineFolder + QLatin1String("/Vorlaine"), {}};
    const QStringList environment = {QStringLiteral("QT_QPA_PLATFORM=") + QString::fromLatin1(platform),
                                     QStringLiteral("EZX_ROOT=") + handsetRoot};
    const std::initializer_list<Program *> programs = {&minimal, &minimalText, &fmEmpty, &vorlaine, &fmBig};
    measureStarts(programs, environment);
    for (Program *p : programs)
        figure(QStringLiteral("start to first paint, %1, median of %2").arg(p->name).arg(StartRuns), p->ms, "ms");
    for (Program *peer : {&minimal, &minimalText}) {
        for (Program *p : {&fmBig, &fmEmpty, &vorlaine})
            ratio(QStringLiteral("start, %1 / %2").arg(p->name, peer->name), p->ms, peer->ms,
                  peer == &minimal ? QStringLiteral("<= 1.3") : QStringLiteral("<= 1.15"));
    }
    for (Program *p : programs)
        figure(QStringLiteral("peak memory (VmHWM), %1").arg(p->name), p->peakMiB, "MiB",
               p == &fmBig ? QStringLiteral("<= 50 MiB") : QString());
    for (Program *peer : {&minimal, &minimalText}) {
        for (Program *p : {&fmBig, &fmEmpty, &vorlaine})
            ratio(QStringLiteral("peak memory, %1 / %2").arg(p->name, peer->name), p->peakMiB, peer->peakMiB);
    }

    // The whole process against the directory read itself.
    std::vector<Folder> wholeFolders = startsOnly ? std::vector<Folder>() : folders;
    if (large && !startsOnly) {
        for (const int size : {500000, 1000000})
            wholeFolders.push_back(makeFolder(QStringLiteral("%1/f%2").arg(root).arg(size), size, unsigned(size)));
    }
    for (const Folder &f : wholeFolders)
        measureWholeProcess(bin + QLatin1String("/filemanager"), f, environment, f.entries >= 500000 ? 5 : Runs);
    figure(QStringLiteral("bench time"), msSince(made) / 1000.0, "s");
    return 0;
}
