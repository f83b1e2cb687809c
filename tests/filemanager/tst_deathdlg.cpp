// The please-wait runner: one shell command behind a popup, its output in the
// exec log, the log opened when the command failed.
#include "fileops_fixture.h"

#include "handsetroot.h"
#include "shellquote.h"
#include "zsoftkey.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QKeyEvent>

#include <memory>

using namespace FileOps;
using namespace TestSupport;

namespace {

// Notes when a widget is first painted.
class PaintWatch : public QObject {
public:
    qint64 firstPaintMs = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && firstPaintMs == 0)
            firstPaintMs = QDateTime::currentMSecsSinceEpoch();
        return QObject::eventFilter(watched, event);
    }
};

}

class TestDeathDlg : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void runsFromInsideExec();
    void outcome_data();
    void outcome();
    void popupPaintedBeforeShellBlocks();
    void longCommandIsKept();
    void logFolderIsMadeWhenMissing();
    void nullCommandRunsNothing();
    void softKeysBeforeTheCommand_data();
    void softKeysBeforeTheCommand();

private:
    std::unique_ptr<HandsetRoot> m_root;
};

void TestDeathDlg::init()
{
    m_root = std::make_unique<HandsetRoot>();
    QVERIFY(m_root->isValid());
}

void TestDeathDlg::cleanup()
{
    m_root.reset();
}

void TestDeathDlg::runsFromInsideExec()
{
    const QString marker = m_root->work() + "/ran";
    // One command, as the callers form them: the redirection covers all of it.
    const QByteArray command =
        "sh -c " + Handset::shellQuote("echo hello; echo oops >&2; touch " + Handset::shellQuote(marker.toUtf8()));

    DocumentCatcher documents;
    StdoutCapture out;
    auto *runner = new deathDlg("Busy", "Please wait", command.constData());
    // Shown at once, with its texts and icon; the command waits for exec().
    QVERIFY(runner->isVisible());
    QCOMPARE(runner->type(), 1);
    QCOMPARE(runner->title(), QString("Busy"));
    QCOMPARE(runner->instructText(), QString("Please wait"));
    QCOMPARE(runner->titleIconName(), QString("recur_enable_pop.bmp"));
    QVERIFY(!QFile::exists(marker));

    QElapsedTimer clock;
    clock.start();
    runner->exec();
    QVERIFY(QFile::exists(marker));
    QVERIFY(!runner->isVisible());
    QVERIFY(clock.elapsed() < 5000);
    delete runner;

    // The debug line shows the command without the redirection.
    QVERIFY(out.ran(command));
    QCOMPARE(out.commandCount(), 1);
    QVERIFY(!out.stop().contains("exec_log"));

    // Both streams went to the exec log under the handset root.
    QCOMPARE(deathDlg::execLogPath(), m_root->path() + "/tmp/exec_log.txt");
    const QByteArray log = readFile(deathDlg::execLogPath());
    QVERIFY2(log.contains("hello\n") && log.contains("oops\n"), log.constData());
    QVERIFY(documents.opened.isEmpty());
}

void TestDeathDlg::outcome_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QByteArray>("logHolds");

    QTest::newRow("success") << QByteArray("echo fine") << false << QByteArray("fine");
    QTest::newRow("success-silent") << QByteArray("true") << false << QByteArray();
    QTest::newRow("exit-code") << QByteArray("sh -c 'echo broken >&2; exit 3'") << true << QByteArray("broken");
    QTest::newRow("not-found") << QByteArray("no-such-command-h6") << true << QByteArray("not found");
    QTest::newRow("cp-vanished-source") << QByteArray("cp -a '/nonexistent-h6/entry' '/nonexistent-h6/'") << true
                                        << QByteArray("cp:");
    // The command killed halfway: the shell reports 128 + the signal.
    QTest::newRow("command-killed") << QByteArray("sh -c 'kill -TERM $$'") << true << QByteArray();
    // The shell itself killed: system() reports the signal, not an exit code.
    QTest::newRow("shell-killed") << QByteArray("kill -KILL $$") << true << QByteArray();
}

void TestDeathDlg::outcome()
{
    QFETCH(QByteArray, command);
    QFETCH(bool, failed);
    QFETCH(QByteArray, logHolds);

    // A log left by an earlier command must be replaced, not appended to.
    QVERIFY(writeFile(deathDlg::execLogPath(), "stale output\n"));

    DocumentCatcher documents;
    auto *runner = new deathDlg(QString(), "Please wait", command.constData());
    runner->exec();
    QVERIFY(!runner->isVisible());
    delete runner;

    if (failed) {
        QCOMPARE(documents.opened, QStringList{deathDlg::execLogPath()});
        // The popup closes like after a success, before the log comes up.
        QCOMPARE(documents.runnerShown, QList<bool>{false});
    } else {
        QVERIFY(documents.opened.isEmpty());
    }
    const QByteArray log = readFile(deathDlg::execLogPath());
    QVERIFY(!log.contains("stale output"));
    QVERIFY2(log.contains(logHolds), log.constData());
}

void TestDeathDlg::popupPaintedBeforeShellBlocks()
{
    // The command notes the time it starts; the popup must have been painted by then.
    const QString stamp = m_root->work() + "/started";
    const QByteArray command = "sh -c " + Handset::shellQuote("date +%s%3N > " + Handset::shellQuote(stamp.toUtf8()));
    PaintWatch watch;
    auto *runner = new deathDlg("Busy", "Please wait", command.constData());
    runner->installEventFilter(&watch);
    runner->exec();
    delete runner;

    const qint64 started = readFile(stamp).trimmed().toLongLong();
    QVERIFY(started > 0);
    QVERIFY(watch.firstPaintMs > 0);
    QVERIFY2(watch.firstPaintMs <= started,
             qPrintable(QString("painted at %1, command started at %2").arg(watch.firstPaintMs).arg(started)));
}

void TestDeathDlg::longCommandIsKept()
{
    // Far beyond any fixed buffer: the shell gets every byte.
    const QByteArray payload(5000, 'x');
    const QByteArray command = "printf '%s<end>' " + payload;
    StdoutCapture out;
    auto *runner = new deathDlg(QString(), "Please wait", command.constData());
    runner->exec();
    delete runner;
    QVERIFY(out.ran(command));
    QCOMPARE(readFile(deathDlg::execLogPath()), payload + "<end>");
}

void TestDeathDlg::logFolderIsMadeWhenMissing()
{
    QVERIFY(QDir(m_root->path() + "/tmp").removeRecursively());
    DocumentCatcher documents;
    auto *runner = new deathDlg(QString(), "Please wait", "echo made");
    runner->exec();
    delete runner;
    QCOMPARE(readFile(deathDlg::execLogPath()), QByteArray("made\n"));
    QVERIFY(documents.opened.isEmpty());
}

// Keys queued before the command starts: the left key and Select do nothing,
// the right key (Cancel, like Back) stops the work before anything runs.
void TestDeathDlg::softKeysBeforeTheCommand_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<bool>("runs");
    QTest::newRow("left") << Qt::Key_F1 << true;
    QTest::newRow("select") << Qt::Key_Return << true;
    QTest::newRow("right") << Qt::Key_F2 << false;
    QTest::newRow("back") << Qt::Key_Escape << false;
}

void TestDeathDlg::softKeysBeforeTheCommand()
{
    QFETCH(Qt::Key, key);
    QFETCH(bool, runs);
    StdoutCapture out;
    DocumentCatcher documents;
    auto *runner = new deathDlg(QString(), "Please wait", "echo ran");
    QCOMPARE(runner->getSoftKey()->shownText(ZPopup::RightKey), QString("Cancel"));
    for (int i = 0; i < 2; ++i) {
        QCoreApplication::postEvent(runner, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
        QCoreApplication::postEvent(runner, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
    }
    runner->exec();
    QVERIFY(!runner->isVisible());
    QCOMPARE(runner->outcome().cancelled, !runs);
    delete runner;
    QCOMPARE(out.ran("echo ran"), runs);
    QCOMPARE(out.commandCount(), runs ? 1 : 0);
    if (runs)
        QCOMPARE(readFile(deathDlg::execLogPath()), QByteArray("ran\n"));
    QVERIFY(documents.opened.isEmpty());
}

void TestDeathDlg::nullCommandRunsNothing()
{
    StdoutCapture out;
    for (const char *command : {static_cast<const char *>(nullptr), ""}) {
        auto *runner = new deathDlg("Title", "Text", command);
        QCOMPARE(runner->title(), QString("Title"));
        QVERIFY(runner->titleIconName().isEmpty());
        QVERIFY(!runner->isVisible());
        QVERIFY(processPosted());
        delete runner;
    }
    QCOMPARE(out.commandCount(), 0);
    QVERIFY(!QFile::exists(deathDlg::execLogPath()));
}

QTEST_MAIN(TestDeathDlg)
#include "tst_deathdlg.moc"
