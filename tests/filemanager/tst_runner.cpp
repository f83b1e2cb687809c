// Long work behind the please-wait popup: progress while a copy runs, Cancel
// that stops the whole process group and undoes the unfinished entry, keys
// pressed during the work, commands that ignore SIGTERM or end at the last
// moment, and one log for a selection with a failing entry.
#include "fileops_fixture.h"

#include "handsetroot.h"
#include "shellquote.h"
#include "tmpfsmount.h"
#include "treesnapshot.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimer>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/mount.h>
#include <unistd.h>

using namespace FileOps;
using namespace TestSupport;

namespace {

// Whether the count leaves out the watcher every runner's group holds, the
// shell that kills the group once the program ends.
enum class Watcher { Counted, Left };

// The processes of a group that still run (zombies waiting for their
// parent do not run anything).
QList<int> runningInGroup(pid_t group, Watcher watcher = Watcher::Counted)
{
    QList<int> found;
    const QStringList pids = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool number = false;
        pid.toInt(&number);
        if (!number)
            continue;
        const QByteArray stat = readFile("/proc/" + pid + "/stat");
        // pid (comm) state ppid pgrp ...; comm may hold blanks.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[2].toInt() == group && fields[0] != "Z"
            && !(watcher == Watcher::Left && readFile("/proc/" + pid + "/cmdline").contains("kill -9 0")))
            found << pid.toInt();
    }
    return found;
}

bool isZombieOrGone(pid_t pid)
{
    const QByteArray stat = readFile("/proc/" + QString::number(pid) + "/stat");
    return stat.isEmpty() || stat.mid(stat.lastIndexOf(')') + 2).startsWith('Z');
}

// Calls back every 10 ms while a please-wait popup is up, from inside its
// event loop, as a user watching the screen would act.
class RunnerWatch : public QObject {
public:
    std::function<void(deathDlg *)> onTick;
    QStringList progressTexts;
    pid_t group = 0;

    RunnerWatch()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *runner = qobject_cast<deathDlg *>(ZPopup::activeModal());
            if (!runner || !runner->isVisible())
                return;
            if (runner->processGroup())
                group = runner->processGroup();
            const QString text = runner->progressText();
            if (!text.isEmpty() && (progressTexts.isEmpty() || progressTexts.last() != text))
                progressTexts << text;
            if (onTick)
                onTick(runner);
        });
        m_timer.start(10);
    }

private:
    QTimer m_timer;
};

}

class TestRunner : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cancelLongCopy_data();
    void cancelLongCopy();
    void commandIgnoringTerm();
    void cancelAfterTheCommandEnded();
    void checkedDeleteWithOneFailure();
    void stoppedDeleteNamesTheEntry();

private:
    std::unique_ptr<HandsetRoot> m_root;
    std::unique_ptr<fileDialog> m_window;
    QString m_src;
    QString m_dst;
    QString m_pids;
    QByteArray m_path;
    std::unique_ptr<TmpfsMount> m_mount;
};

void TestRunner::init()
{
    m_root = std::make_unique<HandsetRoot>();
    QVERIFY(m_root->isValid());
    m_src = m_root->work() + "/src";
    m_dst = m_root->work() + "/dst";
    QVERIFY(QDir().mkpath(m_src + "/tree/inner"));
    QVERIFY(QDir().mkpath(m_dst));
    QByteArray big(4 << 20, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char((uint(i) * 7919u) >> 5);
    QVERIFY(writeFile(m_src + "/big.bin", big));
    QVERIFY(writeFile(m_src + "/small.txt", "small\n"));
    QVERIFY(writeFile(m_src + "/tree/inner/leaf", "leaf\n"));

    // A slow cp ahead on PATH: it writes the file a piece at a time, then
    // lets the real cp finish, so the copy lasts long enough to watch.
    const QString bin = m_root->work() + "/bin";
    m_pids = m_root->work() + "/pids";
    QVERIFY(writeFile(bin + "/cp",
                      "#!/bin/sh\n"
                      "echo $$ >> '" + m_pids.toUtf8() + "'\n"
                      "src=$3; dst=$4\n"
                      "size=$(stat -c %s \"$src\")\n"
                      "i=0\n"
                      "while [ $((i * 65536)) -lt \"$size\" ]; do\n"
                      "  dd if=\"$src\" of=\"$dst\" bs=65536 count=1 skip=$i seek=$i conv=notrunc status=none\n"
                      "  i=$((i + 1)); sleep 0.02\n"
                      "done\n"
                      "exec /bin/cp \"$@\"\n"));
    QVERIFY(QFile::setPermissions(bin + "/cp", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ":" + m_path);

    // Texts that show their numbers; the rest read as their keys.
    const QString programs = m_root->path() + "/programs";
    QVERIFY(writeFile(programs + "/fm_en-us.lng",
                      FmTest::bracketCatalogue(FmTest::allKeys(), {"FT_PROGRESS_ENTRY", "FT_PROGRESS_SHARE",
                                                                   "FT_PROGRESS_REMOVED", "FT_CANCEL"})
                          + "FT_PROGRESS_ENTRY = %1 of %2\nFT_PROGRESS_SHARE = %1% done\n"
                            "FT_PROGRESS_REMOVED = %1 removed\nFT_CANCEL = Stop\n"));
    m_root->setLanguage("en-us");
    m_window = startWindow(*m_root, m_src);
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestRunner::cleanup()
{
    m_window.reset();
    m_mount.reset();
    qputenv("PATH", m_path);
    m_root.reset();
}

void TestRunner::cancelLongCopy_data()
{
    QTest::addColumn<QString>("operation");   // FT_COPY or FT_MOVE
    QTest::addColumn<bool>("checked");        // big.bin and small.txt checked, else big.bin alone
    QTest::addColumn<bool>("killShell");      // the shell killed from outside instead of Cancel

    QTest::newRow("copy-one") << "FT_COPY" << false << false;
    QTest::newRow("copy-checked") << "FT_COPY" << true << false;
    QTest::newRow("move-across-mounts") << "FT_MOVE" << false << false;
    QTest::newRow("move-checked-across-mounts") << "FT_MOVE" << true << false;
    QTest::newRow("shell-killed-from-outside") << "FT_COPY" << false << true;
}

void TestRunner::cancelLongCopy()
{
    QFETCH(QString, operation);
    QFETCH(bool, checked);
    QFETCH(bool, killShell);
    const bool moving = operation == "FT_MOVE";

    // The destination is a card of its own, so that a move goes from one
    // mount to another and copies first.
    m_mount = std::make_unique<TmpfsMount>(m_dst, "size=32m");
    if (!m_mount->isMounted())
        QSKIP(qPrintable("no tmpfs for the destination: " + m_mount->error()));
    fileDialog *w = m_window.get();
    if (checked) {
        QVERIFY(chooseMenu(w, {"[FT_MULTI_SEL]"}));
        QVERIFY(checkRows(w, {"big.bin", "small.txt"}));
    } else {
        QVERIFY(goToRow(w, "big.bin"));
    }
    QVERIFY(chooseMenu(w, {"[FT_MANAGE]", "[" + operation + "]"}));
    QVERIFY(walkTo(w, m_dst));

    const Snapshot sourceBefore = snapshot(m_src);
    const QStringList destinationBefore = tree(m_dst);
    DocumentCatcher documents;
    StdoutCapture out;
    RunnerWatch watch;
    QStringList instructions;
    QString rightKey;
    bool stopped = false;
    watch.onTick = [&](deathDlg *runner) {
        if (stopped || !runner->isRunning())
            return;
        rightKey = runner->getSoftKey()->shownText(ZPopup::RightKey);
        if (!instructions.contains(runner->instructText()))
            instructions << runner->instructText();
        // The left key and Select do nothing while the work runs.
        pressKey(runner, Qt::Key_F1);
        pressKey(runner, Qt::Key_Return);
        if (watch.progressTexts.size() < 3)
            return;
        stopped = true;
        if (killShell) {
            ::kill(runner->processGroup(), SIGKILL);
        } else {
            // Cancel twice: the second press changes nothing.
            pressKey(runner, Qt::Key_F2);
            pressKey(runner, Qt::Key_F2);
        }
    };
    ModalAnswer yes(pressLeft());
    QVERIFY(chooseMenu(w, {moving ? "[FT_MOVE_HERE]" : "[FT_COPY_HERE]"}));
    QVERIFY(yes.wasAnswered());
    QVERIFY2(stopped, qPrintable(watch.progressTexts.join(" | ")));
    QCOMPARE(rightKey, QString("Stop"));

    // The progress line moved while the copy ran, in words.
    QVERIFY2(watch.progressTexts.size() >= 3, qPrintable(watch.progressTexts.join(" | ")));
    // The share shows once the source is counted, and only grows.
    int last = -1;
    for (const QString &text : watch.progressTexts) {
        QCOMPARE(text.startsWith("1 of 2"), checked);
        const qsizetype percent = text.indexOf("% done");
        if (percent < 0) {
            QCOMPARE(last, -1);
            continue;
        }
        const int share = text.mid(text.lastIndexOf(' ', percent) + 1, percent - text.lastIndexOf(' ', percent) - 1).toInt();
        QVERIFY2(share >= last && share < 100, qPrintable(text));
        last = share;
    }
    QVERIFY2(last > 0, qPrintable(watch.progressTexts.join(" | ")));
    // One entry is named as one of several is.
    QCOMPARE(instructions, QStringList{QString((moving ? "[FT_MOVING]" : "[FT_COPYING]") + QString("big.bin"))});

    // Nothing of the command is left running: not the shell, not the slow
    // cp it started, nor what that started.
    QVERIFY(watch.group > 0);
    QVERIFY(waitFor([&] { return runningInGroup(watch.group).isEmpty(); }, 2000));
    for (const QByteArray &pid : readFile(m_pids).split('\n'))
        if (!pid.isEmpty())
            QVERIFY2(isZombieOrGone(pid.toInt()), pid.constData());
    // The entry after the stopped one never started.
    QCOMPARE(out.commandCount(), 1);

    // The destination holds nothing new; the source is whole.
    QCOMPARE(tree(m_dst), destinationBefore);
    const Snapshot sourceAfter = snapshot(m_src);
    QVERIFY2(sourceAfter == sourceBefore, qPrintable(describeDifference(sourceAfter, sourceBefore)));

    // The log says what was stopped and removed, and what never ran.
    QCOMPARE(documents.opened, QStringList{deathDlg::execLogPath()});
    const QByteArray log = readFile(deathDlg::execLogPath());
    QVERIFY2(log.contains("[FT_LOG_REMOVED]" + QFile::encodeName(m_dst) + "/big.bin\n"), log.constData());
    // The log names the entry stopped, not the shell line.
    if (!killShell)
        QVERIFY2(log.contains("[FT_LOG_STOPPED]big.bin\n"), log.constData());
    QCOMPARE(log.contains("[FT_LOG_NOT_RUN]small.txt\n"), checked);

    // The program goes on, showing the destination.
    QCOMPARE(w->mode(), int(fileDialog::ModeBrowse));
    QCOMPARE(w->currentFolder(), m_dst);
    QVERIFY(!ZPopup::activeModal());
}

// A command that ignores SIGTERM gets SIGKILL a moment later; the popup
// closes and nothing of the command stays.
void TestRunner::commandIgnoringTerm()
{
    const QByteArray command = "trap '' TERM; while :; do sleep 0.05; done";
    DocumentCatcher documents;
    RunnerWatch watch;
    int presses = 0;
    watch.onTick = [&](deathDlg *runner) {
        if (runner->isRunning() && presses++ == 5)
            pressKey(runner, Qt::Key_Escape);
    };
    auto runner = std::make_unique<deathDlg>(QString(), "Please wait", command.constData());
    deathDlg::Texts texts;
    texts.logStopped = "stopped: ";
    runner->setTexts(texts);
    runner->exec();
    QVERIFY(!runner->isVisible());
    QVERIFY(!runner->isRunning());
    QVERIFY(runner->outcome().cancelled);
    QVERIFY(runner->outcome().failed);
    runner.reset();
    QVERIFY(watch.group > 0);
    QVERIFY(waitFor([&] { return runningInGroup(watch.group).isEmpty(); }, 2000));
    QCOMPARE(documents.opened, QStringList{deathDlg::execLogPath()});
    QCOMPARE(readFile(deathDlg::execLogPath()), "stopped: " + command + "\n");
}

// Cancel pressed after the command ended but before the popup saw it: the
// command counts as done, nothing is undone, and the next one never starts.
void TestRunner::cancelAfterTheCommandEnded()
{
    const QString first = m_root->work() + "/first";
    const QString second = m_root->work() + "/second";
    QList<deathDlg::Step> steps;
    steps.append({"sleep 0.2; touch " + Handset::shellQuote(QFile::encodeName(first)), "first", "one", {}, {}, {}});
    steps.append({"touch " + Handset::shellQuote(QFile::encodeName(second)), "second", "two", {}, {}, {}});
    DocumentCatcher documents;
    StdoutCapture out;
    RunnerWatch watch;
    bool pressed = false;
    watch.onTick = [&](deathDlg *runner) {
        if (pressed || !runner->isRunning())
            return;
        // Waits here, without letting the popup hear of it, until the
        // command has ended and the shell has had time to report it.
        const pid_t shell = runner->processGroup();
        while (runningInGroup(shell, Watcher::Left) != QList<int>{shell})
            ::usleep(1000);
        // The shell has reported the command once it waits to read the next
        // one again (a pipe or socket read, not the wait for its subshell); a
        // slow machine takes a while to get there.
        QElapsedTimer waited;
        waited.start();
        while (!readFile(QString("/proc/%1/wchan").arg(shell)).contains("read") && waited.elapsed() < 5000)
            ::usleep(1000);
        ::usleep(20000);
        pressed = true;
        pressKey(runner, Qt::Key_F2);
    };
    auto runner = std::make_unique<deathDlg>("Two", steps);
    deathDlg::Texts texts;
    texts.logNotRun = "not run: ";
    texts.logStopped = "stopped: ";
    runner->setTexts(texts);
    runner->exec();
    QVERIFY(pressed);
    QVERIFY(runner->outcome().cancelled);
    QVERIFY(runner->outcome().failedNames.isEmpty());
    runner.reset();
    QCOMPARE(out.commandCount(), 1);
    QVERIFY(QFile::exists(first));
    QVERIFY(!QFile::exists(second));
    const QByteArray log = readFile(deathDlg::execLogPath());
    QCOMPARE(log, QByteArray("not run: second\n"));
}

// A selection whose middle entry can't be removed: one popup, every entry
// tried, and one log at the end that names the one that failed.
void TestRunner::checkedDeleteWithOneFailure()
{
    const QString card = m_src + "/card";
    QVERIFY(QDir().mkpath(card));
    std::unique_ptr<TmpfsMount> mount;
    if (::geteuid() == 0) {
        mount = std::make_unique<TmpfsMount>(card, "size=1m");
        if (!mount->isMounted())
            QSKIP(qPrintable("no tmpfs: " + mount->error()));
        QVERIFY(writeFile(card + "/kept.txt", "x"));
        QVERIFY(::mount(nullptr, QFile::encodeName(card).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0);
    } else {
        QVERIFY(writeFile(card + "/kept.txt", "x"));
        QVERIFY(QFile::setPermissions(card, QFile::ReadOwner | QFile::ExeOwner));
    }
    auto reopen = qScopeGuard([&] { QFile::setPermissions(card, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });

    fileDialog *w = m_window.get();
    // The folder was listed before the card was there.
    QVERIFY(walkTo(w, m_root->work()));
    QVERIFY(walkTo(w, m_src));
    QVERIFY(chooseMenu(w, {"[FT_MULTI_SEL]"}));
    QVERIFY(checkRows(w, {"big.bin", "card", "small.txt"}));
    PopupRecorder popups;
    DocumentCatcher documents;
    RunnerWatch watch;
    ModalAnswer yes(pressLeft());
    QVERIFY(chooseMenu(w, {"[FT_MANAGE]", "[FT_DELETE]"}));
    QVERIFY(yes.wasAnswered());

    QCOMPARE(popups.runners().size(), 1);
    QCOMPARE(documents.opened, QStringList{deathDlg::execLogPath()});
    QVERIFY(!QFile::exists(m_src + "/big.bin"));
    QVERIFY(!QFile::exists(m_src + "/small.txt"));
    QVERIFY(QFile::exists(card + "/kept.txt"));
    const QByteArray log = readFile(deathDlg::execLogPath());
    QVERIFY2(log.contains("rm:"), log.constData());
    QCOMPARE(log.count("[FT_LOG_ENTRY_FAILED]"), 1);
    QVERIFY2(log.endsWith("[FT_LOG_ENTRY_FAILED]card\n"), log.constData());
    QCOMPARE(w->mode(), int(fileDialog::ModeBrowse));
    QVERIFY(goToRow(w, "card"));
}

// A stopped command's log names the entry it worked on, not its shell line,
// for one entry as for several.
void TestRunner::stoppedDeleteNamesTheEntry()
{
    // A slow rm ahead on PATH, so that there is time to stop it.
    QVERIFY(writeFile(m_root->work() + "/bin/rm", "#!/bin/sh\nsleep 5\nexec /bin/rm \"$@\"\n"));
    QVERIFY(QFile::setPermissions(m_root->work() + "/bin/rm", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    fileDialog *w = m_window.get();
    QVERIFY(goToRow(w, "small.txt"));
    DocumentCatcher documents;
    RunnerWatch watch;
    bool stopped = false;
    watch.onTick = [&](deathDlg *runner) {
        if (stopped || !runner->isRunning())
            return;
        stopped = true;
        pressKey(runner, Qt::Key_F2);
    };
    ModalAnswer yes(pressLeft());
    QVERIFY(chooseMenu(w, {"[FT_MANAGE]", "[FT_DELETE]"}));
    QVERIFY(yes.wasAnswered());
    QVERIFY(stopped);
    QVERIFY(QFile::exists(m_src + "/small.txt"));
    QCOMPARE(documents.opened, QStringList{deathDlg::execLogPath()});
    const QByteArray log = readFile(deathDlg::execLogPath());
    QVERIFY2(log.endsWith("[FT_LOG_STOPPED]" + QFile::encodeName(m_src) + "/small.txt\n"), log.constData());
    QVERIFY2(!log.contains("rm -rf"), log.constData());
}

FM_TEST_MAIN(TestRunner)
#include "tst_runner.moc"
