// Copies and moves that the shell refuses: the runner closes as after a
// success, the exec log comes up with the shell's message, and the listing is
// redone.
#include "fileops_fixture.h"
#include "tmpfsmount.h"

#include <memory>
#include <sys/stat.h>

using namespace FileOps;
using namespace TestSupport;

class TestCopyMoveFailures : public QObject, protected Fixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void failingCommand_data();
    void failingCommand();
    void failureDoesNotStopCheckedEntries();

private:
    QString m_src;
    QString m_dst;
};

void TestCopyMoveFailures::init()
{
    if (!makeRoot())
        return;
    m_src = m_root->work() + "/src";
    m_dst = m_root->work() + "/dst";
    QVERIFY(QDir().mkpath(m_src + "/tree/inner"));
    QVERIFY(QDir().mkpath(m_dst));
    QVERIFY(writeFile(m_src + "/a.txt", "alpha\n"));
    QVERIFY(writeFile(m_src + "/b.txt", "beta\n"));
    QVERIFY(writeFile(m_src + "/tree/inner/leaf", "leaf\n"));
    openWindow(m_root->work());
}

void TestCopyMoveFailures::cleanup()
{
    closeAll();
}

void TestCopyMoveFailures::failingCommand_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("copy-vanished-source") << "copy-vanished" << QByteArray("cp:");
    QTest::newRow("move-vanished-source") << "move-vanished" << QByteArray("mv:");
    QTest::newRow("copy-read-only-destination") << "copy-read-only" << QByteArray("cp:");
}

void TestCopyMoveFailures::failingCommand()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, message);
    fileDialog *w = m_window.get();
    const bool moving = kind.startsWith("move");
    // A folder pasted into itself never gets this far: it is refused before
    // the question (tst_pastechecks).
    const QString entry = "a.txt";

    QString mountPoint;
    std::unique_ptr<TmpfsMount> medium;
    if (kind == "copy-read-only") {
        // Root writes anywhere a permission allows nothing; a read-only mount
        // stops root too.
        mountPoint = m_root->work() + "/readonly";
        QVERIFY(QDir().mkpath(mountPoint));
        if (::geteuid() != 0) {
            QVERIFY(::chmod(QFile::encodeName(mountPoint).constData(), 0555) == 0);
        } else {
            medium = std::make_unique<TmpfsMount>(mountPoint, "size=1m");
            if (!medium->isMounted())
                QSKIP(qPrintable("running as root without the right to mount a folder: " + medium->error()));
            QVERIFY2(medium->remountReadOnly(), qPrintable(medium->error()));
        }
    }

    QVERIFY(enterFolder(w, "src"));
    QVERIFY(goToRow(w, entry));
    QVERIFY(chooseMenu(w, {"FT_MANAGE", moving ? "FT_MOVE" : "FT_COPY"}));
    QString destination;
    if (kind == "copy-read-only") {
        QVERIFY(goToRow(w, ".."));
        pressKey(w, Qt::Key_Return);
        QVERIFY(enterFolder(w, "readonly"));
        destination = mountPoint;
    } else {
        QVERIFY(goToRow(w, ".."));
        pressKey(w, Qt::Key_Return);
        QVERIFY(enterFolder(w, "dst"));
        destination = m_dst;
    }
    QCOMPARE(w->currentFolder(), destination);
    if (kind.endsWith("vanished"))
        QVERIFY(QFile::remove(m_src + "/a.txt"));

    DocumentCatcher documents;
    PopupRecorder popups;
    StdoutCapture out;
    ModalAnswer yes(pressLeft());
    QVERIFY(chooseMenu(w, {moving ? "FT_MOVE_HERE" : "FT_COPY_HERE"}));
    QVERIFY(waitFor([&] { return w->mode() == fileDialog::ModeBrowse; }));
    QVERIFY(yes.wasAnswered());
    QCOMPARE(out.commandCount(), 1);
    QCOMPARE(popups.runners().size(), 1);

    // The runner closed as after a success, then the log came up with the
    // shell's message.
    QCOMPARE(documents.opened, QStringList{deathDlg::execLogPath()});
    QCOMPARE(documents.runnerShown, QList<bool>{false});
    const QByteArray log = readFile(deathDlg::execLogPath());
    QVERIFY2(log.contains(message), log.constData());
    QVERIFY(w->pendingSource().isEmpty());
    QCOMPARE(w->mode(), int(fileDialog::ModeBrowse));
    if (kind == "copy-read-only")
        QVERIFY(tree(mountPoint).isEmpty());
}

void TestCopyMoveFailures::failureDoesNotStopCheckedEntries()
{
    fileDialog *w = m_window.get();
    QVERIFY(enterFolder(w, "src"));
    QVERIFY(chooseMenu(w, {"FT_MULTI_SEL"}));
    QVERIFY(checkRows(w, {"a.txt", "b.txt"}));
    QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_COPY"}));
    QVERIFY(walkTo(w, m_dst));
    QVERIFY(QFile::remove(m_src + "/a.txt"));

    DocumentCatcher documents;
    StdoutCapture out;
    ModalAnswer yes(pressLeft());
    QVERIFY(chooseMenu(w, {"FT_COPY_HERE"}));
    QVERIFY(yes.wasAnswered());
    QCOMPARE(out.commandCount(), 2);
    // The second entry was copied all the same; the log came up once, at the
    // end, with the first entry's error and its name.
    QCOMPARE(documents.opened, QStringList{deathDlg::execLogPath()});
    QCOMPARE(readFile(m_dst + "/b.txt"), QByteArray("beta\n"));
    const QByteArray log = readFile(deathDlg::execLogPath());
    QVERIFY2(log.startsWith("cp: ") && log.endsWith("\nFT_LOG_ENTRY_FAILEDa.txt\n"), log.constData());
    QVERIFY(!log.contains("b.txt"));
    QCOMPARE(w->mode(), int(fileDialog::ModeBrowse));
}

FM_TEST_MAIN(TestCopyMoveFailures)
#include "tst_copymovefailures.moc"
