// The real file manager under a virtual X display, driven with xdotool's key
// presses: copy a file into a subfolder as a user would.
#include "testsupport.h"
#include "virtualdisplay.h"
#include "xwindows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestFmXdotool : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void copyIntoSubfolderByKeys();
    void keysReachTheWindowAfterPopups();

private:
    // Focuses the newest visible window of the program and presses the keys.
    bool keys(const QStringList &keyNames);
    // Presses the keys wherever the focus is, as a user at the keypad does.
    bool pressAsIs(const QStringList &keyNames);
    // The program's visible windows, bottom to top: the newest is last.
    QList<QByteArray> visibleWindows();
    // Waits until the program shows `count` windows and the newest, which is
    // not `notThis`, holds the focus: a popup has opened or closed and takes
    // the next keys. Keys to one window need no wait, X keeps their order.
    bool waitForWindows(int count, const QByteArray &notThis = QByteArray());
    // Starts the real file manager on the virtual display, in folder `work`.
    bool startProgram(QProcess &program, const QString &handsetRoot, const QString &work);

    TestSupport::VirtualDisplay m_display;
};

void TestFmXdotool::initTestCase()
{
    const QString missing = TestSupport::VirtualDisplay::missingTools();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    QVERIFY(QFile::exists(HANDSET_BIN_DIR "/filemanager"));
    QVERIFY2(m_display.start(), qPrintable(m_display.error()));
}

void TestFmXdotool::cleanupTestCase()
{
    m_display.stop();
}

bool TestFmXdotool::keys(const QStringList &keyNames)
{
    return m_display.pressKeys("filemanager", keyNames);
}

bool TestFmXdotool::pressAsIs(const QStringList &keyNames)
{
    bool ok = true;
    for (const QString &key : keyNames) {
        if (key.startsWith("type:"))
            m_display.xdotool({"type", "--delay", "30", key.mid(5)}, &ok);
        else
            m_display.xdotool({"key", "--clearmodifiers", key}, &ok);
        if (!ok)
            return false;
    }
    return true;
}

QList<QByteArray> TestFmXdotool::visibleWindows()
{
    return TestSupport::visibleWindows(m_display, "filemanager");
}

bool TestFmXdotool::waitForWindows(int count, const QByteArray &notThis)
{
    return TestSupport::waitForWindows(m_display, "filemanager", count, notThis);
}

bool TestFmXdotool::startProgram(QProcess &program, const QString &handsetRoot, const QString &work)
{
    QProcessEnvironment env = m_display.programEnvironment();
    env.insert("EZX_ROOT", handsetRoot);
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(work);
    program.start(HANDSET_BIN_DIR "/filemanager", {work});
    return program.waitForStarted(10000);
}

void TestFmXdotool::copyIntoSubfolderByKeys()
{
    TestSupport::HandsetRoot root;
    QVERIFY(root.isValid());
    const QString work = root.work();
    QVERIFY(QDir().mkpath(work + "/sub"));
    {
        QFile note(work + "/note.txt");
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write("a note\n");
    }

    QProcess program;
    QVERIFY(startProgram(program, root.path(), work));
    auto stop = qScopeGuard([&program] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(3000);
        }
    });

    // Rows: "..", "sub", "note.txt". Make note.txt current, then Options >
    // Manage > Copy (the fourth entry of the manage submenu).
    QVERIFY(keys({"Down", "Down", "Down", "F1", "Down", "Return", "Down", "Down", "Return"}));
    // Only folders now: "..", "sub". Walk into sub and choose the paste entry,
    // the second of the copy menu; the confirmation is answered yes.
    QVERIFY(keys({"Down", "Down", "Return", "F1", "Down", "Return"}));
    QVERIFY(waitForWindows(2));
    QVERIFY(pressAsIs({"F1"}));

    QVERIFY2(TestSupport::waitFor([&] { return QFile::exists(work + "/sub/note.txt"); }, 10000), program.readAllStandardError().constData());
    QFile copied(work + "/sub/note.txt");
    QVERIFY(copied.open(QIODevice::ReadOnly));
    QCOMPARE(copied.readAll(), QByteArray("a note\n"));
    QVERIFY(QFile::exists(work + "/note.txt"));

    // Options > the last entry (Up wraps to it) quits the program.
    QVERIFY(waitForWindows(1));
    QVERIFY(keys({"F1", "Up", "Return"}));
    QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, 10000);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    const QByteArray out = program.readAllStandardOutput();
    // The copy is written under a hidden name of its own beside where it goes.
    const QRegularExpression expected("Debug: system\\(cp -a -T "
                                      + QRegularExpression::escape("'" + work + "/note.txt' '" + work + "/sub/.fmpaste-")
                                      + "[0-9a-f]{16}-1'\\)\n");
    QVERIFY2(expected.match(QString::fromUtf8(out)).hasMatch(), out.constData());
    QVERIFY(!out.contains("exec_log"));
}

// There is no window manager on the virtual display, as on a bare phone
// screen served over VNC: when a popup closes, the window beneath must take
// the keys again by itself. Two popups in a row (a refused name, then its
// notice) and the next keys still reach the window.
void TestFmXdotool::keysReachTheWindowAfterPopups()
{
    TestSupport::HandsetRoot root;
    QVERIFY(root.isValid());
    const QString work = root.work();

    QProcess program;
    QVERIFY(startProgram(program, root.path(), work));
    auto stop = qScopeGuard([&program] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(3000);
        }
    });

    // Options > New folder (the first entry), a name with ":" is refused, and
    // its notice is closed with the left key. The focus is given only once.
    QVERIFY(keys({"F1", "Return"}));
    QVERIFY(waitForWindows(2));
    const QByteArray nameDialog = visibleWindows().value(1);
    QVERIFY(pressAsIs({"type:a:b", "Return"}));
    QVERIFY(waitForWindows(2, nameDialog));
    QVERIFY(pressAsIs({"F1"}));
    QVERIFY(waitForWindows(1));
    QVERIFY(pressAsIs({"F1", "Return"}));
    QVERIFY(waitForWindows(2));
    QVERIFY(pressAsIs({"type:made", "Return"}));
    QVERIFY2(TestSupport::waitFor([&] { return QFile::exists(work + "/made"); }, 10000), program.readAllStandardError().constData());
    QVERIFY(!QFile::exists(work + "/a:b"));
}

QTEST_MAIN(TestFmXdotool)
#include "tst_fm_xdotool.moc"
