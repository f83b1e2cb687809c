// Delete, move and rename where the file system says no: a read-only folder,
// a write-protected folder with files in it, a read-only mount. A refused
// command brings up the exec log and changes nothing; the free entries of a
// checked selection still go. A write-protected file in a writable folder is
// no obstacle: rm -f and mv need the folder's permission, not the file's, and
// nothing may stop to ask (not even with a terminal on standard input).
//
// Permissions stop nobody running as root, so those cases run in a copy of
// this program as an unprivileged user; a read-only mount stops root too.
#include "fileops_fixture.h"
#include "tmpfsmount.h"
#include "treesnapshot.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <atomic>
#include <memory>
#include <pty.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace FileOps;
using namespace TestSupport;
using FmTest::makeTree;

namespace {

const char *const ChildVariable = "FM_READONLY_BASE";

// The columns every table here shares: what the user does, and what must be
// left afterwards.
void addOperationColumns()
{
    QTest::addColumn<QString>("op");            // delete, move, rename, with "-checked" for a selection
    QTest::addColumn<QString>("folder");        // relative to the box
    QTest::addColumn<QStringList>("names");     // the entries acted on
    QTest::addColumn<QString>("target");        // destination folder, or the new name
    QTest::addColumn<QStringList>("done");      // the entries the command really deleted or moved
    QTest::addColumn<QStringList>("copied");    // moved entries that arrive but also stay
    QTest::addColumn<int>("logOpenings");   // one when any command was refused
}

QString inBox(const QString &box, const QString &rel)
{
    return QDir::cleanPath(box + QLatin1Char('/') + rel);
}

// The operation as a user starts it: walk to the folder, take the row (or check
// the rows), choose the entry of the manage menu, walk to the destination and
// paste, answering each dialog with its keys.
void perform(fileDialog *w, const QString &box, const QString &op, const QString &folder, const QStringList &names,
             const QString &target)
{
    QVERIFY(walkTo(w, inBox(box, folder)));
    if (op.endsWith(QLatin1String("-checked"))) {
        QVERIFY(chooseMenu(w, {"FT_MULTI_SEL"}));
        QVERIFY(checkRows(w, names));
    } else {
        QVERIFY(goToRow(w, names.first()));
    }
    if (op.startsWith(QLatin1String("delete"))) {
        ModalAnswer yes(pressLeft());
        QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_DELETE"}));
        QVERIFY(yes.wasAnswered());
    } else if (op.startsWith(QLatin1String("move"))) {
        QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_MOVE"}));
        QVERIFY(walkTo(w, inBox(box, target)));
        ModalAnswer yes(pressLeft());
        QVERIFY(chooseMenu(w, {"FT_MOVE_HERE"}));
        QVERIFY(yes.wasAnswered());
    } else {
        ModalAnswer typed([target](ZPopup *popup) {
            typeText(popup, target);
            pressKey(popup, Qt::Key_F1);
        });
        QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_RENAME"}));
        QVERIFY(typed.wasAnswered());
    }
    QCOMPARE(w->mode(), int(fileDialog::ModeBrowse));
}

// What the handset root must hold after the operation, from what it held before.
Snapshot expectedAfter(const Snapshot &before, const QString &boxRel, const QString &op, const QString &folder,
                       const QStringList &done, const QStringList &copied, const QString &target)
{
    Snapshot expected = before;
    for (const QString &name : done) {
        const QString rel = QDir::cleanPath(boxRel + QLatin1Char('/') + folder + QLatin1Char('/') + name);
        if (op.startsWith(QLatin1String("delete"))) {
            removeEntry(expected, rel);
        } else {
            const QString to = op.startsWith(QLatin1String("move"))
                ? QDir::cleanPath(boxRel + QLatin1Char('/') + target + QLatin1Char('/') + name)
                : QDir::cleanPath(boxRel + QLatin1Char('/') + folder + QLatin1Char('/') + target);
            if (copied.contains(name))
                copyEntry(expected, rel, to);
            else
                moveEntry(expected, rel, to);
        }
    }
    return expected;
}

// Runs the current row of an operation table on the window and checks the
// outcome against the handset root as it was before.
void runAndCheck(fileDialog *w, const HandsetRoot &root, const QString &box)
{
    QFETCH(QString, op);
    QFETCH(QString, folder);
    QFETCH(QStringList, names);
    QFETCH(QString, target);
    QFETCH(QStringList, done);
    QFETCH(QStringList, copied);
    QFETCH(int, logOpenings);

    const QStringList skip{QStringLiteral("tmp/exec_log.txt")};
    const QString boxRel = QDir(root.path()).relativeFilePath(box);
    const Snapshot before = snapshot(root.path(), skip);
    DocumentCatcher documents;
    perform(w, box, op, folder, names, target);
    if (QTest::currentTestFailed())
        return;

    QVERIFY2(documents.opened.size() == logOpenings, readFile(deathDlg::execLogPath()).constData());
    QCOMPARE(documents.opened, QStringList(logOpenings, deathDlg::execLogPath()));
    // A refused command leaves its reason in the log; a selection's one log
    // also names each entry that was refused.
    if (logOpenings > 0)
        QVERIFY(!readFile(deathDlg::execLogPath()).isEmpty());
    if (logOpenings > 0 && op.endsWith(QLatin1String("-checked")))
        QVERIFY(readFile(deathDlg::execLogPath()).contains("FT_LOG_ENTRY_FAILED"));
    const Snapshot after = snapshot(root.path(), skip);
    const Snapshot expected = expectedAfter(before, boxRel, op, folder, done, copied, target);
    QVERIFY2(after == expected, qPrintable(describeDifference(after, expected)));
}

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Gives every folder under path its write permission back, so it can be removed.
void unprotect(const QString &path)
{
    setMode(path, 0755);
    QDirIterator it(path, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        setMode(it.next(), 0755);
}

}

// The cases that rest on permissions, run as a user they stop.
class ReadOnlyChild : public QObject, protected Fixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void operation_data();
    void operation();
    void noPromptWithTerminalInput();

private:
    QString m_box;
};

void ReadOnlyChild::init()
{
    QVERIFY(::geteuid() != 0);
    if (!makeRoot())
        return;
    m_box = m_root->work() + "/box";
    QVERIFY(makeTree(m_box, {"f:locked/entry.txt", "f:locked/sub/inner.txt", "f:lockeddst/stay.txt",
                             "f:open/free1.txt", "f:open/free2.txt", "f:open/guarded/a.txt",
                             "f:open/guarded/b.txt", "f:open/protected.txt", "f:open/taken.txt",
                             "f:dst/stay.txt"}));
    QVERIFY(writeFile(m_box + "/dst/taken.txt", "the old one"));
    QVERIFY(setMode(m_box + "/open/protected.txt", 0444));
    QVERIFY(setMode(m_box + "/dst/taken.txt", 0444));
    QVERIFY(setMode(m_box + "/open/guarded", 0555));
    QVERIFY(setMode(m_box + "/locked/sub", 0555));
    QVERIFY(setMode(m_box + "/locked", 0555));
    QVERIFY(setMode(m_box + "/lockeddst", 0555));
    openWindow(m_box);
}

void ReadOnlyChild::cleanup()
{
    m_window.reset();
    if (m_root)
        unprotect(m_box);
    closeAll();
}

void ReadOnlyChild::operation_data()
{
    addOperationColumns();
    const QStringList none;
    const QStringList withGuarded{"free1.txt", "guarded", "free2.txt"};
    const QStringList withProtected{"free1.txt", "protected.txt", "free2.txt"};
    const QStringList freeOnes{"free1.txt", "free2.txt"};

    QTest::newRow("delete-entry-of-read-only-folder")
        << "delete" << "locked" << QStringList{"entry.txt"} << "" << none << none << 1;
    QTest::newRow("delete-folder-of-read-only-folder")
        << "delete" << "locked" << QStringList{"sub"} << "" << none << none << 1;
    QTest::newRow("delete-write-protected-folder-with-files")
        << "delete" << "open" << QStringList{"guarded"} << "" << none << none << 1;
    QTest::newRow("move-out-of-read-only-folder")
        << "move" << "locked" << QStringList{"entry.txt"} << "dst" << none << none << 1;
    QTest::newRow("move-into-read-only-folder")
        << "move" << "open" << QStringList{"free1.txt"} << "lockeddst" << none << none << 1;
    // Moving a folder to another parent rewrites its "..", which needs its own write permission.
    QTest::newRow("move-write-protected-folder")
        << "move" << "open" << QStringList{"guarded"} << "dst" << none << none << 1;
    QTest::newRow("rename-in-read-only-folder")
        << "rename" << "locked" << QStringList{"entry.txt"} << "renamed.txt" << none << none << 1;
    QTest::newRow("checked-delete-with-write-protected-folder")
        << "delete-checked" << "open" << withGuarded << "" << freeOnes << none << 1;
    QTest::newRow("checked-move-with-write-protected-folder")
        << "move-checked" << "open" << withGuarded << "dst" << freeOnes << none << 1;
    QTest::newRow("checked-move-into-read-only-folder")
        << "move-checked" << "open" << freeOnes << "lockeddst" << none << none << 1;

    QTest::newRow("delete-write-protected-file")
        << "delete" << "open" << QStringList{"protected.txt"} << "" << QStringList{"protected.txt"} << none << 0;
    QTest::newRow("move-write-protected-file")
        << "move" << "open" << QStringList{"protected.txt"} << "dst" << QStringList{"protected.txt"} << none << 0;
    QTest::newRow("rename-write-protected-file")
        << "rename" << "open" << QStringList{"protected.txt"} << "renamed.txt" << QStringList{"protected.txt"}
        << none << 0;
    QTest::newRow("checked-delete-with-write-protected-file")
        << "delete-checked" << "open" << withProtected << "" << withProtected << none << 0;
    QTest::newRow("checked-move-with-write-protected-file")
        << "move-checked" << "open" << withProtected << "dst" << withProtected << none << 0;
    // The destination's write-protected namesake is replaced without a question.
    QTest::newRow("move-onto-write-protected-file")
        << "move" << "open" << QStringList{"taken.txt"} << "dst" << QStringList{"taken.txt"} << none << 0;
}

void ReadOnlyChild::operation()
{
    runAndCheck(m_window.get(), *m_root, m_box);
}

void ReadOnlyChild::noPromptWithTerminalInput()
{
    // Started from a terminal, the file manager's standard input is that
    // terminal, and mv asks there before it replaces a write-protected file.
    // Nobody sees the question: the program must not wait for an answer.
    int master = -1;
    int terminal = -1;
    QVERIFY(::openpty(&master, &terminal, nullptr, nullptr, nullptr) == 0);
    QVERIFY(::isatty(terminal));
    const int savedStdin = ::dup(STDIN_FILENO);
    QVERIFY(::dup2(terminal, STDIN_FILENO) == STDIN_FILENO);

    // Should the command wait all the same, an answer comes after ten seconds,
    // so the test fails on the time taken instead of hanging.
    std::atomic<bool> finished{false};
    std::thread answerer([&finished, master] {
        for (int i = 0; i < 100 && !finished; ++i)
            ::usleep(100 * 1000);
        if (!finished)
            (void)!::write(master, "n\n", 2);
    });
    auto restore = qScopeGuard([&] {
        finished = true;
        answerer.join();
        ::dup2(savedStdin, STDIN_FILENO);
        ::close(savedStdin);
        ::close(terminal);
        ::close(master);
    });

    const QStringList skip{QStringLiteral("tmp/exec_log.txt")};
    const Snapshot before = snapshot(m_root->path(), skip);
    DocumentCatcher documents;
    QElapsedTimer clock;
    clock.start();
    perform(m_window.get(), m_box, "move", "open", {"taken.txt"}, "dst");
    const qint64 took = clock.elapsed();
    QVERIFY2(took < 5000, qPrintable(QStringLiteral("the move took %1 ms; the log reads: %2")
                                          .arg(took)
                                          .arg(QString::fromUtf8(readFile(deathDlg::execLogPath())))));
    QVERIFY2(documents.opened.isEmpty(), readFile(deathDlg::execLogPath()).constData());
    QCOMPARE(readFile(m_box + "/dst/taken.txt"), QByteArray("open/taken.txt"));
    Snapshot expected = before;
    const QString boxRel = QDir(m_root->path()).relativeFilePath(m_box);
    moveEntry(expected, boxRel + "/open/taken.txt", boxRel + "/dst/taken.txt");
    const Snapshot after = snapshot(m_root->path(), skip);
    QVERIFY2(after == expected, qPrintable(describeDifference(after, expected)));
}

class TestReadOnly : public QObject, protected Fixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void asUnprivilegedUser();
    void readOnlyMount_data();
    void readOnlyMount();

private:
    std::unique_ptr<TmpfsMount> m_mount;
};

void TestReadOnly::init()
{
    makeRoot();
}

void TestReadOnly::cleanup()
{
    m_window.reset();
    m_mount.reset();
    closeAll();
}

void TestReadOnly::asUnprivilegedUser()
{
    // Everything the child touches lies in this folder, which the unprivileged
    // user owns and reaches: every folder on the way must be traversable.
    const QString base = m_root->work() + "/shared";
    QVERIFY(QDir().mkpath(base + "/tmp"));
    QStringList chain;
    for (QString dir = base; dir != QLatin1String("/") && !dir.isEmpty(); dir = QFileInfo(dir).absolutePath())
        chain << dir;
    for (const QString &dir : chain) {
        if (dir.startsWith(m_root->path()))
            QVERIFY(QFile::setPermissions(dir, QFile::permissions(dir) | QFile::ExeOther | QFile::ExeGroup));
    }

    QString program = QCoreApplication::applicationFilePath();
    QStringList args;
    if (::geteuid() == 0) {
        for (const QString &dir : chain) {
            if (!(QFile::permissions(dir) & QFile::ExeOther))
                QSKIP(qPrintable(QStringLiteral("%1 is not traversable by an unprivileged user").arg(dir)));
        }
        if (QStandardPaths::findExecutable("setpriv").isEmpty())
            QSKIP("setpriv is not installed");
        const QString copy = base + "/tst_readonly";
        QVERIFY(QFile::copy(program, copy));
        QVERIFY(QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOther | QFile::ReadOther));
        for (const QString &path : {base, base + "/tmp"})
            QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
        args << "--reuid=65534" << "--regid=65534" << "--clear-groups" << copy;
        program = "setpriv";
    }

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(ChildVariable, base);
    env.insert("TMPDIR", base + "/tmp");
    env.insert("HOME", base);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("XDG_RUNTIME_DIR");
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(base);
    child.start(program, args);
    const bool finished = child.waitForFinished(120000);
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
    unprotect(base);
    const bool passed = finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
        && output.contains(" passed, 0 failed, 0 skipped")
        && output.contains("PASS   : ReadOnlyChild::noPromptWithTerminalInput()");
    // The child's report is longer than a failure message may be.
    if (!passed)
        std::fwrite(output.constData(), 1, size_t(output.size()), stdout);
    QVERIFY2(finished, "the unprivileged child did not finish");
    QVERIFY2(passed, "the unprivileged child failed; its report is above");
}

void TestReadOnly::readOnlyMount_data()
{
    addOperationColumns();
    const QStringList none;
    const QStringList withMount{"free1.txt", "ro", "free2.txt"};
    const QStringList freeOnes{"free1.txt", "free2.txt"};

    QTest::newRow("delete-entry-of-read-only-mount")
        << "delete" << "ro" << QStringList{"entry.txt"} << "" << none << none << 1;
    QTest::newRow("delete-folder-of-read-only-mount")
        << "delete" << "ro" << QStringList{"sub"} << "" << none << none << 1;
    QTest::newRow("move-into-read-only-mount")
        << "move" << "." << QStringList{"free1.txt"} << "ro" << none << none << 1;
    QTest::newRow("rename-on-read-only-mount")
        << "rename" << "ro" << QStringList{"entry.txt"} << "renamed.txt" << none << none << 1;
    // mv carries an entry across file systems by copying it and then removing
    // the original; the copy stays when the removal is refused.
    QTest::newRow("move-out-of-read-only-mount")
        << "move" << "ro" << QStringList{"entry.txt"} << "dst" << QStringList{"entry.txt"}
        << QStringList{"entry.txt"} << 1;
    QTest::newRow("checked-delete-with-mount-point")
        << "delete-checked" << "." << withMount << "" << freeOnes << none << 1;
    QTest::newRow("checked-move-with-mount-point")
        << "move-checked" << "." << withMount << "dst" << freeOnes << none << 1;
}

void TestReadOnly::readOnlyMount()
{
    if (::geteuid() != 0)
        QSKIP("mounting needs root");
    const QString box = m_root->work() + "/box";
    QVERIFY(makeTree(box, {"d:ro", "d:dst", "f:free1.txt", "f:free2.txt", "f:dst/stay.txt"}));
    const QString point = box + "/ro";
    m_mount = std::make_unique<TmpfsMount>(point, "size=1m,mode=755");
    if (!m_mount->isMounted())
        QSKIP(qPrintable("running as root without the right to mount: " + m_mount->error()));
    QVERIFY(makeTree(point, {"f:entry.txt", "f:sub/inner.txt"}));
    QVERIFY2(m_mount->remountReadOnly(), qPrintable(m_mount->error()));
    QVERIFY(!writeFile(point + "/probe", "x"));

    if (!openWindow(box))
        return;
    runAndCheck(m_window.get(), *m_root, box);
}

int main(int argc, char **argv)
{
    FmTest::CommandLine::set({QByteArray(argv[0])});
    ZApplication app(FmTest::CommandLine::count(), FmTest::CommandLine::vector(), 1);
    if (qEnvironmentVariableIsSet(ChildVariable)) {
        ReadOnlyChild child;
        return QTest::qExec(&child, argc, argv);
    }
    TestReadOnly test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_readonly.moc"
