// The runner's cost per entry, measured as the user feels it: from the menu
// entry to the popup closed, against the same work in a plain shell run in
// the same process tree. Prints each median and the ratio.
#include "backgroundremoval.h"
#include "filedialog.h"
#include "zapplication.h"
#include "zlistbox.h"
#include "zmessagedlg.h"
#include "zpopup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

const int Runs = 5;
const int DeleteEntries = 300;
const int CopyFolders = 100;
const int CopyFilesPerFolder = 100;

FILE *report = stdout;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// sh -c script, output to the log as the runner sends it; the time in ms.
double shellMs(const QByteArray &script, const QString &log)
{
    QElapsedTimer timer;
    timer.start();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const QByteArray logPath = QFile::encodeName(log);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    char sh[] = "sh";
    char c[] = "-c";
    QByteArray text = script;
    char *argv[] = {sh, c, text.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ) != 0)
        return -1;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    return msSince(timer);
}

QByteArray quoted(const QString &path)
{
    QByteArray bytes = QFile::encodeName(path);
    bytes.replace("'", "'\\''");
    return "'" + bytes + "'";
}

void makeFiles(const QString &folder, int count, const QByteArray &data)
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile file(QStringLiteral("%1/entry-%2.dat").arg(folder).arg(i, 5, 10, QLatin1Char('0')));
        file.open(QIODevice::WriteOnly);
        file.write(data);
    }
}

// Times one slot of the window, confirmations answered yes at once.
double slotMs(const std::function<void()> &slot)
{
    QElapsedTimer timer;
    timer.start();
    slot();
    return msSince(timer);
}

void printRatio(const char *what, double ours, double peer, const char *peerName)
{
    std::fprintf(report, "%-34s runner %8.1f ms   %-22s %8.1f ms   ratio %.2f\n", what, ours, peerName, peer,
                 ours / peer);
    std::fflush(report);
}

}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "bench_runner: no temporary folder\n");
        return 1;
    }
    const QString root = dir.path();
    const QString handsetRoot = root + QLatin1String("/handset");
    QDir().mkpath(handsetRoot + QLatin1String("/tmp"));
    qputenv("EZX_ROOT", QFile::encodeName(handsetRoot));
    const QString log = handsetRoot + QLatin1String("/tmp/peer_log.txt");

    QByteArray arg0 = argc > 0 ? QByteArray(argv[0]) : QByteArray("bench_runner");
    QByteArray arg1 = QFile::encodeName(root);
    char *args[] = {arg0.data(), arg1.data(), nullptr};
    int count = 2;
    ZApplication app(count, args, 1);
    // Every question is answered yes at once, as fast as a user can't.
    ZPopup::setExecHook([](ZPopup *popup) {
        if (qobject_cast<ZMessageDlg *>(popup))
            QTimer::singleShot(0, popup, [popup] { popup->accept(); });
    });

    // The runner prints a line per command; the figures go to the real
    // standard output, the rest nowhere.
    const int saved = ::dup(STDOUT_FILENO);
    report = ::fdopen(saved, "w");
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);

    std::fprintf(report, "bench_runner: QT_QPA_PLATFORM=offscreen, median of %d runs after a warm-up, in %s\n", Runs,
                 qPrintable(root));

    fileDialog window;
    window.show();

    // A 300-entry delete: checked rows, one rm -rf per entry.
    const QString box = root + QLatin1String("/delete");
    std::vector<double> ours;
    std::vector<double> peer;
    for (int run = 0; run <= Runs; ++run) {
        makeFiles(box, DeleteEntries, "x");
        window.listDir(box, fileDialog::ModeMultiSelect);
        window.multiSelectAll();
        const double ms = slotMs([&] { window.multi_del(); });
        makeFiles(box, DeleteEntries, "x");
        QByteArray script = "for f in";
        for (const QString &name : QDir(box).entryList(QDir::Files))
            script += ' ' + quoted(box + QLatin1Char('/') + name);
        script += "; do rm -rf \"$f\"; done";
        const double shell = shellMs(script, log);
        if (run > 0) {
            ours.push_back(ms);
            peer.push_back(shell);
        }
    }
    printRatio("delete of 300 checked files", median(ours), median(peer), "rm in a shell loop");

    // A 10,000-file copy: one folder of 100 folders of 100 files of 4 KiB.
    const QString tree = root + QLatin1String("/tree");
    for (int i = 0; i < CopyFolders; ++i)
        makeFiles(QStringLiteral("%1/folder-%2").arg(tree).arg(i), CopyFilesPerFolder, QByteArray(4096, 'c'));
    const QString target = root + QLatin1String("/target");
    // As a user pastes it: the tree's row, Copy, the target, Copy here.
    const auto pasteTree = [&] {
        window.listDir(root, fileDialog::ModeBrowse);
        for (int row = 0; row < window.listBox()->count(); ++row) {
            window.listBox()->setCurrentItem(row);
            if (window.currentName() == QLatin1String("tree"))
                break;
        }
        window.copy();
        window.listDir(target, fileDialog::ModeCopyTarget);
        window.copy_to();
    };
    // The peer: cp -a of the tree onto an empty folder, written out first.
    const auto peerCopyMs = [&] {
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        ::sync();
        return shellMs("cp -a " + quoted(tree) + ' ' + quoted(target + QLatin1Char('/')), log);
    };
    ours.clear();
    peer.clear();
    for (int run = 0; run <= Runs; ++run) {
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        ::sync();
        window.listDir(root, fileDialog::ModeBrowse);
        const double ms = slotMs(pasteTree);
        const double shell = peerCopyMs();
        if (run > 0) {
            ours.push_back(ms);
            peer.push_back(shell);
        }
    }
    printRatio("copy of a 10,000-file folder", median(ours), median(peer), "cp -a");

    // The same folder pasted onto a copy of itself: every file replaced,
    // against cp -a onto an empty folder. Where an old folder holds nothing
    // the copy lacks, it swaps names with its copy whole; where each holds a
    // folder of its own, every file swaps with its old one. The popup closes
    // once every name holds its new file; the old ones are removed after it,
    // and the second figure runs until they are gone.
    for (const bool ownFiles : {false, true}) {
        ours.clear();
        peer.clear();
        std::vector<double> untilGone;
        for (int run = 0; run <= Runs; ++run) {
            QDir(target).removeRecursively();
            QDir().mkpath(target);
            shellMs("cp -a " + quoted(tree) + ' ' + quoted(target + QLatin1Char('/')), log);
            for (int i = 0; ownFiles && i < CopyFolders; ++i)
                makeFiles(QStringLiteral("%1/tree/folder-%2/own").arg(target).arg(i), 1, "o");
            ::sync();
            const double ms = slotMs(pasteTree);
            const double gone = ms + slotMs([] { BackgroundRemoval::waitUntilIdle(); });
            const double shell = peerCopyMs();
            if (run > 0) {
                ours.push_back(ms);
                untilGone.push_back(gone);
                peer.push_back(shell);
            }
        }
        printRatio(ownFiles ? "replacing, each old folder with its own" : "replacing every file of 10,000", median(ours),
                   median(peer), "cp -a onto empty");
        printRatio("  until the old files are gone", median(untilGone), median(peer), "cp -a onto empty");
    }
    return 0;
}
