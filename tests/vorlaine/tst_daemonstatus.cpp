// The Status row as the user runs it with the keys: starting and stopping the
// daemon (also from folders whose names the shell would otherwise misread),
// and the row following a daemon that never comes up, quits by itself,
// appears, or ignores Quit().

#include "actionsfixture.h"

#include <QElapsedTimer>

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
    void daemonThatNeverComesUp();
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

    std::unique_ptr<HandsetRoot> m_root;
    std::unique_ptr<ProgramFolder> m_folder;
};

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

void TestDaemonStatus::daemonThatNeverComesUp()
{
    useFolder(QStringLiteral("apps/without-daemon"), ProgramFolder::Daemon::Missing);
    auto window = openWindow();

    QElapsedTimer clock;
    clock.start();
    activateRow(*window, 0);
    QCOMPARE(value(*window, 0), QStringLiteral("Running"));
    QVERIFY(daemonRowsUsable(*window));

    QVERIFY(waitFor([&] { return value(*window, 0) == QLatin1String("Stopped"); }, 6000));
    QVERIFY2(clock.elapsed() >= 2500, "the daemon was given less than its 3 seconds");
    QCOMPARE(iconOf(*window, 0), iconFile(*m_folder, QStringLiteral("status_off")));
    QVERIFY(daemonRowsGreyed(*window));
    QVERIFY(!window->isDaemonRunning());
    QVERIFY(!QFile::exists(m_folder->configPath()));

    // Activated again, it tries once more rather than sending Quit() into nothing.
    activateRow(*window, 0);
    QCOMPARE(value(*window, 0), QStringLiteral("Running"));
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

    // One started from the row, that stays past the check, then quits by itself.
    QElapsedTimer clock;
    clock.start();
    activateRow(*window, 0);
    QVERIFY(waitFor([] { return QCopChannel::isRegistered(daemonChannel()); }, 5000));
    QTest::qWait(int(qMax<qint64>(0, 3500 - clock.elapsed())));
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
    QCOMPARE(value(*window, 0), QStringLiteral("Running"));

    activateRow(*window, 0);
    QCOMPARE(value(*window, 0), QStringLiteral("Stopped"));
    QVERIFY(daemonRowsGreyed(*window));
    // The daemon still holds its channel after the check: it runs, and the row says so.
    QVERIFY(waitFor([&] { return value(*window, 0) == QLatin1String("Running"); }, 6000));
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
