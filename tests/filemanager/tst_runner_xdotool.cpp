// The real file manager under a virtual X display, ended while a copy runs
// behind its please-wait popup: by a signal, as the phone or a terminal ends
// a program, or by losing its display. Nothing of the command may stay.
#include "testsupport.h"
#include "virtualdisplay.h"
#include "xwindows.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// The processes of a group that still run (zombies run nothing).
QList<int> runningInGroup(int group)
{
    QList<int> found;
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray stat = TestSupport::readFile("/proc/" + pid + "/stat");
        // The command name stands in parentheses and may itself hold blanks or ")", so the split
        // starts two characters after the last ")". From "812 (my cp) S 800 790 ..." come "S",
        // "800", "790": state, parent, group. An empty text splits into a single empty field,
        // which the size check below passes over.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[2].toInt() == group && fields[0] != "Z")
            found << pid.toInt();
    }
    return found;
}

int groupOf(int pid)
{
    const QByteArray stat = TestSupport::readFile("/proc/" + QString::number(pid) + "/stat");
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // 0 stands for a process whose stat could not be taken apart; the caller checks for a group
    // above 0 before using it.
    return fields.size() > 2 ? fields[2].toInt() : 0;
}

}

class TestRunnerXdotool : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void endedDuringACopy_data();
    void endedDuringACopy();

private:
    bool keys(const QStringList &keyNames);
    bool startProgram(QProcess &program, const QString &handsetRoot, const QString &work, const QString &bin);

    // One display serves all rows, while each row makes its own root folder and its own program.
    TestSupport::VirtualDisplay m_display;
};

void TestRunnerXdotool::initTestCase()
{
    const QString missing = TestSupport::VirtualDisplay::missingTools();
    // Missing tools skip the whole suite, but a missing program or a display that won't start
    // fails it.
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    QVERIFY(QFile::exists(HANDSET_BIN_DIR "/filemanager"));
    QVERIFY2(m_display.start(), qPrintable(m_display.error()));
}

void TestRunnerXdotool::cleanupTestCase()
{
    m_display.stop();
}

bool TestRunnerXdotool::keys(const QStringList &keyNames)
{
    return m_display.pressKeys("filemanager", keyNames, 150);
}

bool TestRunnerXdotool::startProgram(QProcess &program, const QString &handsetRoot, const QString &work, const QString &bin)
{
    QProcessEnvironment env = m_display.programEnvironment();
    env.insert("EZX_ROOT", handsetRoot);
    // With bin in front, a bare "cp" finds the test's script before the real one. Only the started
    // program gets this PATH; the test's own stays as it was.
    env.insert("PATH", bin + ":" + env.value("PATH"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(work);
    program.start(HANDSET_BIN_DIR "/filemanager", {work});
    return program.waitForStarted(10000);
}

void TestRunnerXdotool::endedDuringACopy_data()
{
    // Only "windowkill" and "SIGTERM" are compared by name; a row with any other word would send
    // SIGHUP.
    QTest::addColumn<QString>("how");
    QTest::newRow("terminated") << "SIGTERM";
    QTest::newRow("hung-up") << "SIGHUP";
    QTest::newRow("display-lost") << "windowkill";
}

void TestRunnerXdotool::endedDuringACopy()
{
    QFETCH(QString, how);
    TestSupport::HandsetRoot root;
    QVERIFY(root.isValid());
    const QString work = root.work();
    QVERIFY(QDir().mkpath(work + "/sub"));
    QVERIFY(TestSupport::writeFile(work + "/note.bin", QByteArray(1 << 20, 'n')));
    // A copy onto a stalled card: a piece arrives, then nothing, ever.
    const QString bin = root.path() + "/bin";
    const QString pids = root.path() + "/pids";
    // The script writes its pid only after dd has ended, so waiting for the pids file also waits
    // out the first piece.
    QVERIFY(TestSupport::writeFile(bin + "/cp", "#!/bin/sh\n"
                                                "dd if=\"$3\" of=\"$4$(basename \"$3\")\" bs=4096 count=1 status=none\n"
                                                "echo $$ >> '" + QFile::encodeName(pids) + "'\n"
                                                "sleep 1000\n"));
    // Without the execute bit the search along PATH would pass over the script and run the real
    // cp.
    QVERIFY(QFile::setPermissions(bin + "/cp", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcess program;
    QVERIFY(startProgram(program, root.path(), work, bin));
    // A failed QVERIFY returns at once, so the guard ends a program still running before the next
    // row sends its keys.
    auto stop = qScopeGuard([&program] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(3000);
        }
    });
    // Rows "..", "sub", "note.bin": Options > Manage > Copy on note.bin, into
    // sub, Copy here, Yes.
    QVERIFY(keys({"Down", "Down", "Down", "F1", "Down", "Return", "Down", "Down", "Return"}));
    QVERIFY(keys({"Down", "Down", "Return", "F1", "Down", "Return"}));
    // The question is up and holds the focus before its Yes.
    QVERIFY(TestSupport::waitForWindows(m_display, "filemanager", 2));
    QVERIFY(keys({"F1"}));
    QVERIFY2(TestSupport::waitFor([&] { return QFile::exists(pids); }, 10000), program.readAllStandardError().constData());
    const int slowCp = TestSupport::readFile(pids).trimmed().toInt();
    // Read while the script still sleeps: once it is gone, /proc no longer tells its group.
    const int group = groupOf(slowCp);
    QVERIFY(group > 0);
    // The copy runs in a group the program doesn't lead, and the signal below goes to the
    // program's pid alone, so it doesn't reach the copy directly.
    QVERIFY(group != program.processId());
    // Shows that there is something to clear away; otherwise the empty group at the end would
    // prove nothing.
    QVERIFY(runningInGroup(group).size() >= 2);

    if (how == "windowkill") {
        bool ok = false;
        const QList<QByteArray> ids =
            m_display.xdotool({"search", "--onlyvisible", "--class", "filemanager"}, &ok).trimmed().split('\n');
        QVERIFY(ok && !ids.isEmpty());
        // The X server drops the client that owns the window, so any one of its windows will do.
        m_display.xdotool({"windowkill", QString::fromLatin1(ids.first())}, &ok);
        QVERIFY(ok);
    } else {
        ::kill(pid_t(program.processId()), how == "SIGTERM" ? SIGTERM : SIGHUP);
    }
    QVERIFY(program.waitForFinished(10000));
    // Members of the group may outlast the program for a moment, hence a wait instead of a single
    // look.
    QVERIFY2(TestSupport::waitFor([&] { return runningInGroup(group).isEmpty(); }, 3000),
             qPrintable(QString::number(runningInGroup(group).size())));
    // A program killed by the signal itself would report CrashExit, so NormalExit with code 0
    // shows that it caught the signal and left by its own path. After windowkill, neither the exit
    // status nor the files are checked.
    if (how != "windowkill") {
        // Ended as by Quit: the half copy is gone and the source is whole.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(!QFile::exists(work + "/sub/note.bin"));
        QCOMPARE(QFileInfo(work + "/note.bin").size(), qint64(1 << 20));
    }
}

QTEST_MAIN(TestRunnerXdotool)
#include "tst_runner_xdotool.moc"
