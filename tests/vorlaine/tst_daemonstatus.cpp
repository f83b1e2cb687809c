// The Status row as the user runs it with the keys: starting and stopping the
// daemon (also from folders whose names the shell would otherwise misread),
// the notices of a daemon that is not installed, can't be run or does not
// come up, and the row following a daemon that comes late, quits by itself,
// appears, or ignores Quit().

#include "actionsfixture.h"

#include "zpopup.h"

#include <QElapsedTimer>
#include <QTimer>

#include <memory>

using namespace ActionsFixture;
using namespace TestSupport;

class TestDaemonStatus : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void statusStartsAndStopsTheDaemon_data();
    void statusStartsAndStopsTheDaemon();
    void daemonThatCannotBeStarted_data();
    void daemonThatCannotBeStarted();
    void daemonThatDoesNotComeUp_data();
    void daemonThatDoesNotComeUp();
    void slowDaemonComesAfterTheNotice();
    void stoppedBeforeItCameUp();
    void statusFollowsTheDaemon();
    void daemonThatIgnoresQuit();
    void daemonGoneWhileItsRowIsCurrent();

private:
    std::unique_ptr<RSettingInterface> openWindow()
    {
        auto window = std::make_unique<RSettingInterface>();
        window->show();
        return window;
    }
    void useFolder(const QString &relative, ProgramFolder::Daemon daemon = ProgramFolder::Daemon::Present)
    {
        m_folder = std::make_unique<ProgramFolder>(m_root->path() + QLatin1Char('/') + relative, daemon);
        QVERIFY(m_folder->isValid());
    }

    // The folder's Ravik: a program of these bytes, made executable.
    void writeDaemon(const QByteArray &bytes)
    {
        const QString path = daemonPath();
        QVERIFY(writeFile(path, bytes));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QString daemonPath() const { return m_folder->path() + QStringLiteral("Ravik"); }

    std::unique_ptr<HandsetRoot> m_root;
    std::unique_ptr<ProgramFolder> m_folder;
};

namespace {

const QString notInstalled = QStringLiteral("The lock daemon is not installed. Looked for:");
const QString didNotStart = QStringLiteral("The lock daemon did not start:");

// The window's check time where the test waits for the check to pass.
const int shortCheckMs = 100;

// Waits until the window's daemon check, started before this call with an
// interval of checkMs, has had its chance: a precise timer started after it,
// with room for the 5 % a coarse timer may be late, fires after it. A notice
// the check opens runs before that, so an armed ModalAnswer has seen it by
// the time this returns.
bool passCheck(int checkMs)
{
    QTimer sentinel;
    sentinel.setSingleShot(true);
    sentinel.setTimerType(Qt::PreciseTimer);
    bool fired = false;
    QObject::connect(&sentinel, &QTimer::timeout, [&fired] { fired = true; });
    const int afterCheckMs = checkMs + checkMs / 10 + 20;
    sentinel.start(afterCheckMs);
    return waitFor([&fired] { return fired; }, afterCheckMs + 5000);
}

}

void TestDaemonStatus::init()
{
    m_root = std::make_unique<HandsetRoot>();
    QVERIFY(m_root->isValid());
    useFolder(QStringLiteral("apps/vorlaine"));
}

void TestDaemonStatus::cleanup()
{
    stopStrayDaemon();
    m_folder.reset();
    m_root.reset();
}

void TestDaemonStatus::statusStartsAndStopsTheDaemon_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << QStringLiteral("apps/ravik-plain");
    QTest::newRow("blanks") << QStringLiteral("my apps/lock  settings");
    QTest::newRow("quote") << QStringLiteral("it's/Vor'laine");
    QTest::newRow("shell-characters") << QStringLiteral("a$(echo b)/`c`;d&e|f\\g");
    // The file system names files in UTF-8; the command must name the same bytes.
    QTest::newRow("umlauts") << QString::fromUtf8("h\xc3\xa4ndy/Einstellungen");
    QTest::newRow("beyond-latin-1") << QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xbe\xd0\xb3\xd1\x80\xd0\xb0\xd0\xbc\xd0\xbc\xd1\x8b/vorlaine");
}

void TestDaemonStatus::statusStartsAndStopsTheDaemon()
{
    QFETCH(QString, folder);
    useFolder(folder);
    auto window = openWindow();
    QCOMPARE(value(*window, 0), QStringLiteral("Stopped"));
    QVERIFY(daemonRowsGreyed(*window));

    activateRow(*window, 0);
    // The row changes at once, before the daemon has claimed its channel.
    QCOMPARE(value(*window, 0), QStringLiteral("Running"));
    QCOMPARE(iconOf(*window, 0), iconFile(*m_folder, QStringLiteral("status_on")));
    QVERIFY(daemonRowsUsable(*window));
    QVERIFY(window->isDaemonRunning());
    QVERIFY2(waitFor([] { return QCopChannel::isRegistered(daemonChannel()); }, 5000),
             "the daemon started from the Status row never claimed its channel");

    activateRow(*window, 0);
    QCOMPARE(value(*window, 0), QStringLiteral("Stopped"));
    QCOMPARE(iconOf(*window, 0), iconFile(*m_folder, QStringLiteral("status_off")));
    QVERIFY(daemonRowsGreyed(*window));
    QVERIFY(!window->isDaemonRunning());
    QVERIFY(waitFor([] { return !QCopChannel::isRegistered(daemonChannel()); }, 5000));
    QCOMPARE(logLines(m_folder->logPath()), QStringList{QStringLiteral("Quit()")});
}

void TestDaemonStatus::daemonThatCannotBeStarted_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("notice");
    QTest::newRow("missing") << "missing" << notInstalled;
    QTest::newRow("dangling-link") << "dangling-link" << notInstalled;
    QTest::newRow("not-executable") << "not-executable" << didNotStart;
    QTest::newRow("folder") << "folder" << didNotStart;
}

// Nothing to run: the user is told at once, and the row stays Stopped.
void TestDaemonStatus::daemonThatCannotBeStarted()
{
    QFETCH(QString, kind);
    QFETCH(QString, notice);
    useFolder(QStringLiteral("apps/without-daemon"), ProgramFolder::Daemon::Missing);
    if (kind == QLatin1String("dangling-link"))
        QVERIFY(QFile::link(m_folder->path() + QStringLiteral("gone/Ravik"), daemonPath()));
    else if (kind == QLatin1String("not-executable"))
        QVERIFY(writeFile(daemonPath(), "#!/bin/sh\nexit 0\n"));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(daemonPath()));
    auto window = openWindow();
    window->setDaemonTimeout(shortCheckMs);
    QCOMPARE(value(*window, 0), QStringLiteral("Stopped"));

    for (int attempt = 0; attempt < 2; ++attempt) {
        QString rowWhileShown;
        QElapsedTimer clock;
        clock.start();
        ModalAnswer answer([&](ZPopup *popup) {
            rowWhileShown = value(*window, 0);
            pressKey(popup, Qt::Key_F1);
        });
        activateRow(*window, 0);
        QVERIFY(answer.wasAnswered());
        QVERIFY2(clock.elapsed() < 2000, "the notice waited for a daemon that could not start");
        QCOMPARE(answer.seenTitle(), QStringLiteral("Error"));
        QCOMPARE(answer.seenText(), notice + QLatin1Char('\n') + daemonPath());
        QCOMPARE(rowWhileShown, QStringLiteral("Stopped"));
        QCOMPARE(value(*window, 0), QStringLiteral("Stopped"));
        QCOMPARE(iconOf(*window, 0), iconFile(*m_folder, QStringLiteral("status_off")));
        QVERIFY(daemonRowsGreyed(*window));
        QVERIFY(!window->isDaemonRunning());
    }
    // No second word about it once the check time has passed.
    ModalAnswer late(pressLeft(), 1000);
    QVERIFY(passCheck(shortCheckMs));
    QVERIFY(!late.wasAnswered());
    QVERIFY(!QFile::exists(m_folder->configPath()));
}

void TestDaemonStatus::daemonThatDoesNotComeUp_data()
{
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<int>("timeoutMs"); // 0: the program's own three seconds
    QTest::newRow("exits-at-once") << QByteArray("#!/bin/sh\nexit 1\n") << 0;
    QTest::newRow("bad-interpreter") << QByteArray("#!/nonexistent/interpreter\n") << 300;
    // The start of a program for some other machine, then nothing.
    QTest::newRow("not-a-program") << QByteArray("\x7f" "ELF\x02\x01\x01").append(QByteArray(1024, '\0')) << 300;
}

// Something that runs but never claims the channel: the row shows Running at
// once, and when the time is up it turns to Stopped and the user is told.
void TestDaemonStatus::daemonThatDoesNotComeUp()
{
    QFETCH(QByteArray, program);
    QFETCH(int, timeoutMs);
    useFolder(QStringLiteral("apps/broken-daemon"), ProgramFolder::Daemon::Missing);
    writeDaemon(program);
    auto window = openWindow();
    if (timeoutMs > 0)
        window->setDaemonTimeout(timeoutMs);
    const int expected = timeoutMs > 0 ? timeoutMs : 3000;

    QString rowWhileShown;
    qint64 shownAfter = -1;
    QElapsedTimer clock;
    ModalAnswer answer([&](ZPopup *popup) {
        shownAfter = clock.elapsed();
        rowWhileShown = value(*window, 0);
        pressKey(popup, Qt::Key_F1);
    });
    clock.start();
    activateRow(*window, 0);
    QCOMPARE(value(*window, 0), QStringLiteral("Running"));
    QVERIFY(daemonRowsUsable(*window));
    QVERIFY(!answer.wasAnswered());

    QVERIFY(waitFor([&] { return answer.wasAnswered(); }, expected + 5000));
    QVERIFY2(shownAfter >= expected - 200, qPrintable(QString("told after %1 ms").arg(shownAfter)));
    QVERIFY2(shownAfter < expected + 2000, qPrintable(QString("told after %1 ms").arg(shownAfter)));
    QCOMPARE(answer.seenTitle(), QStringLiteral("Error"));
    QCOMPARE(answer.seenText(), didNotStart + QLatin1Char('\n') + daemonPath());
    QCOMPARE(rowWhileShown, QStringLiteral("Stopped"));
    QCOMPARE(iconOf(*window, 0), iconFile(*m_folder, QStringLiteral("status_off")));
    QVERIFY(daemonRowsGreyed(*window));
    QVERIFY(!window->isDaemonRunning());
    QVERIFY(!QFile::exists(m_folder->configPath()));

    // Activated again, it tries once more rather than sending Quit() into
    // nothing. The three seconds were waited for above; once is enough.
    window->setDaemonTimeout(shortCheckMs);
    ModalAnswer again(pressLeft());
    activateRow(*window, 0);
    QCOMPARE(value(*window, 0), QStringLiteral("Running"));
    QVERIFY(waitFor([&] { return again.wasAnswered(); }, shortCheckMs + 5000));
    QCOMPARE(value(*window, 0), QStringLiteral("Stopped"));
}

// A daemon slower than the check: the notice comes, and the row still turns
// to Running when the daemon claims its channel, the notice still open.
void TestDaemonStatus::slowDaemonComesAfterTheNotice()
{
    useFolder(QStringLiteral("apps/slow-daemon"), ProgramFolder::Daemon::Missing);
    writeDaemon("#!/bin/sh\nsleep 1\nexec '" HANDSET_BIN_DIR "/Ravik'\n");
    auto window = openWindow();
    window->setDaemonTimeout(300);

    // The notice that it did not start closes by itself once it has come,
    // and the row says Running.
    QString rowWhileShown;
    bool withdrawn = false;
    QString rowWhenWithdrawn;
    ModalAnswer answer([&](ZPopup *popup) {
        rowWhileShown = value(*window, 0);
        withdrawn = waitFor([&] { return !popup->isVisible(); }, 5000);
        rowWhenWithdrawn = value(*window, 0);
        if (!withdrawn)
            pressKey(popup, Qt::Key_F1);
    });
    activateRow(*window, 0);
    QVERIFY(waitFor([&] { return answer.wasAnswered(); }, 8000));
    QCOMPARE(answer.seenText(), didNotStart + QLatin1Char('\n') + daemonPath());
    QCOMPARE(rowWhileShown, QStringLiteral("Stopped"));
    QVERIFY(withdrawn);
    QCOMPARE(rowWhenWithdrawn, QStringLiteral("Running"));
    QCOMPARE(ZPopup::activeModal(), nullptr);
    QVERIFY(QCopChannel::isRegistered(daemonChannel()));
    QCOMPARE(iconOf(*window, 0), iconFile(*m_folder, QStringLiteral("status_on")));
    QVERIFY(daemonRowsUsable(*window));
    QVERIFY(window->isDaemonRunning());

    // It is the user's daemon like any other: Status stops it.
    activateRow(*window, 0);
    QVERIFY(waitFor([] { return !QCopChannel::isRegistered(daemonChannel()); }, 5000));
    QCOMPARE(value(*window, 0), QStringLiteral("Stopped"));
    QCOMPARE(logLines(m_folder->logPath()), QStringList{QStringLiteral("Quit()")});
}

// Stopped by the user before the check: no notice that it did not start.
void TestDaemonStatus::stoppedBeforeItCameUp()
{
    useFolder(QStringLiteral("apps/broken-daemon"), ProgramFolder::Daemon::Missing);
    writeDaemon("#!/bin/sh\nexit 1\n");
    auto window = openWindow();
    window->setDaemonTimeout(shortCheckMs);

    ModalAnswer answer(pressLeft(), 2000);
    activateRow(*window, 0);
    QCOMPARE(value(*window, 0), QStringLiteral("Running"));
    activateRow(*window, 0);
    QCOMPARE(value(*window, 0), QStringLiteral("Stopped"));
    QVERIFY(passCheck(shortCheckMs));
    QVERIFY(!answer.wasAnswered());
    QCOMPARE(value(*window, 0), QStringLiteral("Stopped"));
    QVERIFY(daemonRowsGreyed(*window));
}

void TestDaemonStatus::statusFollowsTheDaemon()
{
    // A daemon that is there when the window opens and then goes away.
    auto recorder = std::make_unique<Recorder>(m_folder->configPath());
    QVERIFY(recorder->isClaimed());
    auto window = openWindow();
    QCOMPARE(value(*window, 0), QStringLiteral("Running"));
    recorder.reset();
    QVERIFY(waitFor([&] { return value(*window, 0) == QLatin1String("Stopped"); }, 5000));
    QVERIFY(daemonRowsGreyed(*window));

    // One that appears, started by someone else.
    recorder = std::make_unique<Recorder>(m_folder->configPath());
    QVERIFY(waitFor([&] { return value(*window, 0) == QLatin1String("Running"); }, 5000));
    QVERIFY(daemonRowsUsable(*window));
    recorder.reset();
    QVERIFY(waitFor([&] { return value(*window, 0) == QLatin1String("Stopped"); }, 5000));

    // One started from the row, that stays past the check, then quits by
    // itself. The check time leaves a slow machine room to start the daemon.
    const int checkMs = 1500;
    window->setDaemonTimeout(checkMs);
    ModalAnswer unexpected(pressLeft(), 1000);
    activateRow(*window, 0);
    QVERIFY(waitFor([] { return QCopChannel::isRegistered(daemonChannel()); }, 5000));
    QVERIFY(passCheck(checkMs));
    QVERIFY(!unexpected.wasAnswered());
    QCOMPARE(value(*window, 0), QStringLiteral("Running"));
    QVERIFY(QCopChannel::send(daemonChannel(), QStringLiteral("Quit()")));
    QVERIFY(waitFor([&] { return value(*window, 0) == QLatin1String("Stopped"); }, 5000));
    QCOMPARE(iconOf(*window, 0), iconFile(*m_folder, QStringLiteral("status_off")));
    QVERIFY(daemonRowsGreyed(*window));
    QVERIFY(!window->isDaemonRunning());
}

void TestDaemonStatus::daemonThatIgnoresQuit()
{
    Recorder recorder(m_folder->configPath());
    auto window = openWindow();
    window->setDaemonTimeout(shortCheckMs);
    QCOMPARE(value(*window, 0), QStringLiteral("Running"));

    activateRow(*window, 0);
    QCOMPARE(value(*window, 0), QStringLiteral("Stopped"));
    QVERIFY(daemonRowsGreyed(*window));
    // The daemon still holds its channel after the check: it runs, and the row says so.
    QVERIFY(waitFor([&] { return value(*window, 0) == QLatin1String("Running"); }, shortCheckMs + 5000));
    QVERIFY(daemonRowsUsable(*window));
    QCOMPARE(recorder.texts(), QStringList{QStringLiteral("Quit()")});
}

void TestDaemonStatus::daemonGoneWhileItsRowIsCurrent()
{
    auto recorder = std::make_unique<Recorder>(m_folder->configPath());
    auto window = openWindow();
    QCOMPARE(value(*window, 0), QStringLiteral("Running"));
    for (int i = 0; i < 4; ++i)
        pressKey(window.get(), Qt::Key_Down);
    QCOMPARE(window->settingsList()->currentItem(), 3);

    recorder.reset();
    QVERIFY(waitFor([&] { return value(*window, 0) == QLatin1String("Stopped"); }, 5000));
    // The greyed Skin row is no longer highlighted; Down goes to Status.
    QCOMPARE(window->settingsList()->currentItem(), -1);
    pressKey(window.get(), Qt::Key_Down);
    QCOMPARE(window->settingsList()->currentItem(), 0);
}

ACTIONS_TEST_MAIN(TestDaemonStatus)
#include "tst_daemonstatus.moc"
