/*
 * Tests QCopChannel and QCopChannelWatcher over a real D-Bus session bus: the names a channel maps
 * to, delivery inside one process and between processes, and the answers given without a bus.
 * initTestCase() starts a private dbus-daemon and puts its address in the environment, from which
 * child processes inherit it. Tests that need the bus skip when a probe claim failed. The children
 * are Ravik, a shell, or this executable again with TST_QCOP_CHILD set, in which case initMain()
 * does the work and ends the process before a test can run.
 */
#include "qcopchannel.h"
#include "qcopchannelwatcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstdlib>

namespace {

// The Ravik tests and the documented commands claim this channel on the same bus, so each has to
// release it before the next begins.
const QString daemonChannel = QStringLiteral("/EZX/Vorlaine");

QString ravikPath()
{
    // HANDSET_BIN_DIR must be a string literal, since it is joined to the file name at compile
    // time.
    return QStringLiteral(HANDSET_BIN_DIR "/Ravik");
}

// waitForFinished() answers false for a process that has already ended.
bool hasFinished(QProcess &process, int timeoutMs = 10000)
{
    // NotRunning also covers a process that failed to start, so true alone does not show that it
    // ran.
    return process.state() == QProcess::NotRunning || process.waitForFinished(timeoutMs);
}

QStringList logLines(const QString &path)
{
    // A file that cannot be opened gives an empty list, as an empty file does. Splitting "a\nb\n"
    // yields "a", "b" and an empty piece after the last newline; only that last piece is dropped,
    // so blank lines further up stay.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Ends a started process however the test ends.
struct ProcessGuard {
    // Not owned. The guard has to be declared after its QProcess, so that it is destroyed first
    // and finds the object still alive.
    QProcess *process;
    ~ProcessGuard()
    {
        // A failed QVERIFY returns from the test at once, so stopping the process at the end of
        // the function would be skipped.
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
};

}

class TestQCopChannel : public QObject {
    Q_OBJECT
public:
    // Some tests run this executable again as a child that only sends one
    // message and ends, or reports what the calls answer without a bus.
    static void initMain();

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void mapping_data();
    void mapping();
    void namesAreValidAndDistinct();
    void deliversWithinProcess();
    void ravikLogsEachMessageOnce();
    void ravikLogsBesideItself();
    void documentedCommandsReachTheChannel_data();
    void documentedCommandsReachTheChannel();
    void withoutSessionBus_data();
    void withoutSessionBus();

private:
    bool startRavik(QProcess &ravik, const QString &program, const QString &log);

    // Runs from initTestCase() to cleanupTestCase().
    QProcess m_bus;
    // Set once, by the probe at the end of initTestCase().
    bool m_haveBus = false;
    // Made anew by init() and deleted by cleanup(), around each data row as well, so no test reads
    // a log left by another.
    QTemporaryDir *m_dir = nullptr;
};

void TestQCopChannel::initMain()
{
    // Unset and empty look the same here, and both mean an ordinary test run.
    const QByteArray mode = qgetenv("TST_QCOP_CHILD");
    if (mode.isEmpty())
        return;
    int argc = 1;
    char name[] = "tst_qcopchannel-child";
    char *argv[] = {name, nullptr};
    // The application refers to argc and argv while it lives. Locals are enough, because from here
    // on the function leaves only through _Exit().
    QCoreApplication app(argc, argv);
    if (mode == "send") {
        // Sends one message and ends at once, without any cleanup.
        const bool sent = QCopChannel::send(daemonChannel, qEnvironmentVariable("TST_QCOP_MESSAGE"));
        // _Exit() runs no destructors and no exit handlers, so a message still queued in the
        // process would be lost. The test that sends "Quit()" this way relies on send() having
        // passed it on before returning.
        std::_Exit(sent ? 0 : 1);
    }
    // Any mode other than "send" ends up here; withoutSessionBus() passes "nobus" and compares the
    // printed line word for word.
    const bool registered = QCopChannel::isRegistered(daemonChannel);
    const bool sent = QCopChannel::send(daemonChannel, QStringLiteral("reloadConfig()"));
    QCopChannel channel(daemonChannel);
    QCopChannelWatcher watcher(daemonChannel);
    std::printf("registered=%d sent=%d claimed=%d watched=%d\n", registered, sent, channel.isClaimed(),
                watcher.isRegistered());
    // _Exit() does not flush stdio, and stdout is a pipe to the parent, so without this the line
    // would stay in the buffer.
    std::fflush(stdout);
    std::_Exit(0);
}

// A bus of this test's own, so that tests running beside it (which may start
// their own daemon on the same channel) do not meet this one.
void TestQCopChannel::initTestCase()
{
    m_bus.setProgram(QStringLiteral("dbus-daemon"));
    // With --nofork the daemon stays a direct child that terminate() can reach. It prints its
    // address on stdout, and tmpdir lets it pick a socket name of its own.
    m_bus.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                        QStringLiteral("--address=unix:tmpdir=") + QDir::tempPath()});
    m_bus.setStandardErrorFile(QProcess::nullDevice());
    m_bus.start();
    if (m_bus.waitForStarted(5000)) {
        QElapsedTimer timer;
        timer.start();
        // Waits for a whole line in steps of 100 ms, up to about 5 seconds, since reading earlier
        // could give half an address.
        while (!m_bus.canReadLine() && timer.elapsed() < 5000)
            m_bus.waitForReadyRead(100);
        const QByteArray address = m_bus.readLine().trimmed();
        // The address has to be in place before the probe below first needs the bus. If none was
        // printed, the environment stays as it was and the probe decides.
        if (!address.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    }
    // Claiming a name shows that the bus works, not just that it was started. The probe is a
    // temporary, so its channel is released by the end of the statement.
    m_haveBus = QCopChannel(QStringLiteral("/tst_qcopchannel/probe")).isClaimed();
}

void TestQCopChannel::cleanupTestCase()
{
    if (m_bus.state() != QProcess::NotRunning) {
        m_bus.terminate();
        // Asks first and kills only after 5 seconds. The last wait collects a killed daemon and
        // returns at once if it had already ended.
        if (!m_bus.waitForFinished(5000))
            m_bus.kill();
        m_bus.waitForFinished(5000);
    }
}

void TestQCopChannel::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    // Programs started later see this root too, as their environment is copied from this process.
    qputenv("EZX_ROOT", QFile::encodeName(m_dir->path()));
}

void TestQCopChannel::cleanup()
{
    delete m_dir;
    m_dir = nullptr;
    qunsetenv("EZX_ROOT");
}

void TestQCopChannel::mapping_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("busName");
    QTest::addColumn<QString>("objectPath");
    QTest::newRow("daemon") << "/EZX/Vorlaine" << "org.handset.qcop.EZX.Vorlaine" << "/org/handset/qcop/EZX/Vorlaine";
    QTest::newRow("relative") << "EZX/Vorlaine" << "org.handset.qcop.EZX.Vorlaine" << "/org/handset/qcop/EZX/Vorlaine";
    // Slashes only separate: empty elements are dropped, so these spellings all mean one channel.
    QTest::newRow("extra-slashes") << "//EZX///Vorlaine/" << "org.handset.qcop.EZX.Vorlaine"
                                   << "/org/handset/qcop/EZX/Vorlaine";
    QTest::newRow("qpe") << "QPE/System" << "org.handset.qcop.QPE.System" << "/org/handset/qcop/QPE/System";
    // A byte that is no letter or digit becomes "_" and its two hex digits: "-" is 2d, "." is 2e.
    // "_" itself becomes "_5f", so text that looks like an escape cannot be confused with one. A
    // digit that opens an element is escaped too, so "2go" gives "_32go".
    QTest::newRow("punctuation") << "/a-b.c_d/2go" << "org.handset.qcop.a_2db_2ec_5fd._32go"
                                 << "/org/handset/qcop/a_2db_2ec_5fd/_32go";
    // Only a leading digit is escaped: "x9" stays as it is, while "99" becomes "_39" followed by a
    // plain 9.
    QTest::newRow("digits-inside") << "/x9/99" << "org.handset.qcop.x9._399" << "/org/handset/qcop/x9/_399";
    // Escaping works on UTF-8 bytes: ü is c3 bc and ß is c3 9f, and the closing e is a plain
    // letter.
    QTest::newRow("non-ascii") << "/Grüße" << "org.handset.qcop.Gr_c3_bc_c3_9fe" << "/org/handset/qcop/Gr_c3_bc_c3_9fe";
    QTest::newRow("blanks") << "/with space/tab\t" << "org.handset.qcop.with_20space.tab_09"
                            << "/org/handset/qcop/with_20space/tab_09";
    // Neither the empty string nor a single slash holds an element, so both leave the bare prefix.
    QTest::newRow("empty") << "" << "org.handset.qcop" << "/org/handset/qcop";
    QTest::newRow("root") << "/" << "org.handset.qcop" << "/org/handset/qcop";
}

// The rule of docs/channels.md, row by row as the table there shows it.
void TestQCopChannel::mapping()
{
    QFETCH(QString, channel);
    QFETCH(QString, busName);
    QFETCH(QString, objectPath);
    QCOMPARE(QCopChannel::busName(channel), busName);
    QCOMPARE(QCopChannel::objectPath(channel), objectPath);
}

// Any channel string gives names the bus takes, different channels different
// names; a message sent on each odd channel arrives.
void TestQCopChannel::namesAreValidAndDistinct()
{
    // Chosen to collide if the escaping were careless: a blank becomes "_20", which the literal
    // "/_20" must not give as well, and "/a.b" must differ from "/a/b". The two strings of about
    // 300 letters differ only in the last one, so plain cutting would make them equal. The 120 ü
    // take six characters each, 720 in all, far over the limit for a bus name. The last entry
    // holds half a surrogate pair, which has no valid UTF-8 form.
    const QStringList channels = {
        QStringLiteral("/EZX/Vorlaine"), QStringLiteral("/_20"), QStringLiteral("/ "), QStringLiteral("/_"),
        QStringLiteral("/_hdeadbeef"), QStringLiteral("/-/."), QStringLiteral("/0/1"), QStringLiteral("/a.b"),
        QStringLiteral("/a/b"), QStringLiteral("/ab"), QStringLiteral("/\n\t\\"), QStringLiteral("/日本/🙂"),
        QString(300, QLatin1Char('a')), QString(300, QLatin1Char('a')) + QLatin1Char('b'),
        QStringLiteral("/") + QString(120, QChar(0x00fc)), QString(QChar(0xD800)) + QStringLiteral("/lone"),
    };
    // Bus names need at least two elements, none starting with a digit, and at most 255
    // characters. Object paths allow no hyphen and have no such length limit.
    const QRegularExpression busNameRule(QStringLiteral("^[A-Za-z_-][A-Za-z0-9_-]*(\\.[A-Za-z_-][A-Za-z0-9_-]*)+$"));
    const QRegularExpression pathRule(QStringLiteral("^(/[A-Za-z0-9_]+)+$"));
    QSet<QString> names;
    QSet<QString> paths;
    for (const QString &channel : channels) {
        const QString name = QCopChannel::busName(channel);
        const QString path = QCopChannel::objectPath(channel);
        QVERIFY2(busNameRule.match(name).hasMatch() && name.size() <= 255, qPrintable(name));
        QVERIFY2(pathRule.match(path).hasMatch(), qPrintable(path));
        names.insert(name);
        paths.insert(path);
    }
    // A set drops duplicates, so equal sizes mean that no two channels share a name.
    QCOMPARE(names.size(), channels.size());
    QCOMPARE(paths.size(), channels.size());
    // 300 letters cannot fit into 255 characters, so the name carries "_h" after the prefix
    // instead of spelling the channel out. "/_hdeadbeef" above checks that an ordinary channel
    // cannot imitate this form.
    QVERIFY(QCopChannel::busName(QString(300, QLatin1Char('a'))).startsWith(QLatin1String("org.handset.qcop._h")));

    if (!m_haveBus)
        QSKIP("no session bus");
    for (const QString &channel : channels) {
        // Released at the end of each pass, so only one of these channels is held at a time.
        QCopChannel holder(channel);
        QVERIFY2(holder.isClaimed(), qPrintable(QCopChannel::busName(channel)));
        QSignalSpy spy(&holder, &QCopChannel::received);
        QVERIFY(QCopChannel::send(channel, QStringLiteral("ping()")));
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 5000);
    }
}

void TestQCopChannel::deliversWithinProcess()
{
    if (!m_haveBus)
        QSKIP("no session bus");
    const QString name = QStringLiteral("/tst/inprocess");
    QVERIFY(!QCopChannel::isRegistered(name));
    // With no holder, send() has to report failure rather than keep the message for later.
    QVERIFY(!QCopChannel::send(name, QStringLiteral("lost()")));

    auto *first = new QCopChannel(name);
    // Another spelling of the same channel. Two objects in one process share it and both count as
    // claimed, while channel() returns the text each was given.
    QCopChannel second(QStringLiteral("tst/inprocess/"));
    QVERIFY(first->isClaimed());
    QVERIFY(second.isClaimed());
    QCOMPARE(second.channel(), QStringLiteral("tst/inprocess/"));
    QVERIFY(QCopChannel::isRegistered(name));
    QSignalSpy firstSpy(first, &QCopChannel::received);
    QSignalSpy secondSpy(&second, &QCopChannel::received);

    // The length is given because the data begins with a zero byte, at which a plain C string
    // would end.
    const QByteArray data("\x00\x01\xff", 3);
    QVERIFY(QCopChannel::send(name, QStringLiteral("hello(Grüße)"), data));
    QTRY_COMPARE_WITH_TIMEOUT(secondSpy.count(), 1, 5000);
    // Compared without waiting: once the second object has the message, the first must have it
    // too.
    QCOMPARE(firstSpy.count(), 1);
    QCOMPARE(firstSpy.at(0).at(0).toString(), QStringLiteral("hello(Grüße)"));
    QCOMPARE(firstSpy.at(0).at(1).toByteArray(), data);

    // The channel stays held while one of its objects is left.
    delete first;
    QVERIFY(QCopChannel::isRegistered(name));
    QVERIFY(QCopChannel::send(name, QStringLiteral("again()")));
    QTRY_COMPARE_WITH_TIMEOUT(secondSpy.count(), 2, 5000);

    // A receiver may drop the last object of the channel while it is told.
    auto *third = new QCopChannel(QStringLiteral("/tst/selfdelete"));
    QVERIFY(third->isClaimed());
    bool deleted = false;
    // Deletes the sender while its signal is still being delivered, so the emitting code must not
    // touch the object afterwards. The flag lives outside it for that reason.
    connect(third, &QCopChannel::received, this, [&third, &deleted] {
        delete third;
        third = nullptr;
        deleted = true;
    });
    QVERIFY(QCopChannel::send(QStringLiteral("/tst/selfdelete"), QStringLiteral("Quit()")));
    QTRY_VERIFY_WITH_TIMEOUT(deleted, 5000);
    QVERIFY(!QCopChannel::isRegistered(QStringLiteral("/tst/selfdelete")));
    // A fresh claim shows that the deletion inside the signal released the name completely.
    QCopChannel reclaimed(QStringLiteral("/tst/selfdelete"));
    QVERIFY(reclaimed.isClaimed());
}

bool TestQCopChannel::startRavik(QProcess &ravik, const QString &program, const QString &log)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing the variable matters when the test run itself was started with RAVIK_LOG set, as
    // the child would inherit it.
    if (log.isEmpty())
        env.remove(QStringLiteral("RAVIK_LOG"));
    else
        env.insert(QStringLiteral("RAVIK_LOG"), log);
    ravik.setProcessEnvironment(env);
    ravik.start(program, {});
    // Shows only that the program is running. It claims the channel later, so callers poll
    // isRegistered() before they send.
    return ravik.waitForStarted(5000);
}

// The stand-in daemon, as the settings program meets it: the channel shows
// as held while it runs, each message lands once in its log, in order, a
// second daemon is refused, and "Quit()" ends it and frees the channel.
void TestQCopChannel::ravikLogsEachMessageOnce()
{
    if (!m_haveBus)
        QSKIP("no session bus");
    QVERIFY2(QFile::exists(ravikPath()), "Ravik is not built");
    QCopChannelWatcher watcher(daemonChannel);
    QCOMPARE(watcher.channel(), daemonChannel);
    QVERIFY(!watcher.isRegistered());
    // Both spies are in place before Ravik starts, so neither change of state can be missed.
    QSignalSpy registered(&watcher, &QCopChannelWatcher::registered);
    QSignalSpy unregistered(&watcher, &QCopChannelWatcher::unregistered);

    const QString log = m_dir->filePath(QStringLiteral("ravik.log"));
    QProcess ravik;
    ProcessGuard guard{&ravik};
    QVERIFY(startRavik(ravik, ravikPath(), log));
    QTRY_VERIFY_WITH_TIMEOUT(QCopChannel::isRegistered(daemonChannel), 10000);
    // isRegistered() asks for the state directly, but the watcher hears of it through the event
    // loop, hence a wait of its own.
    QTRY_COMPARE_WITH_TIMEOUT(registered.count(), 1, 5000);
    QVERIFY(watcher.isRegistered());

    QProcess second;
    ProcessGuard secondGuard{&second};
    QVERIFY(startRavik(second, ravikPath(), m_dir->filePath(QStringLiteral("second.log"))));
    QVERIFY(hasFinished(second));
    QCOMPARE(second.exitCode(), 1);
    QVERIFY(second.readAllStandardError().contains("cannot claim the channel /EZX/Vorlaine"));
    // This process cannot claim the channel either while Ravik holds it.
    QVERIFY(!QCopChannel(daemonChannel).isClaimed());

    // The repeated "reloadConfig()" shows that equal messages are not merged. The last one holds a
    // newline and a backslash, which have to be escaped for the log to keep one line per message.
    const QStringList messages = {QStringLiteral("enableAutoLock()"), QStringLiteral("disableAutoLock()"),
                                  QStringLiteral("reloadConfig()"), QStringLiteral("reloadConfig()"),
                                  QStringLiteral("Grüße\nüber\\zwei Zeilen")};
    for (const QString &message : messages)
        QVERIFY(QCopChannel::send(daemonChannel, message));
    // The log shows data as hex after a tab, so the bytes 01 and fe end the line with "01fe".
    QVERIFY(QCopChannel::send(daemonChannel, QStringLiteral("withData()"), QByteArray("\x01\xfe", 2)));
    // The last one from a sender that ends right after sending, as the
    // settings program may: it must not be lost on the way out.
    QProcess sender;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TST_QCOP_CHILD"), QStringLiteral("send"));
    env.insert(QStringLiteral("TST_QCOP_MESSAGE"), QStringLiteral("Quit()"));
    sender.setProcessEnvironment(env);
    sender.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(hasFinished(sender));
    QCOMPARE(sender.exitCode(), 0);

    // The log is read only after Ravik has ended, so no line can still be on its way.
    QVERIFY(hasFinished(ravik));
    QCOMPARE(ravik.exitStatus(), QProcess::NormalExit);
    QCOMPARE(ravik.exitCode(), 0);
    // In these literals "\\n" is a backslash and an n, and "\\\\" is two backslashes: the escaped
    // forms of the newline and the single backslash sent above.
    QCOMPARE(logLines(log), QStringList({"enableAutoLock()", "disableAutoLock()", "reloadConfig()", "reloadConfig()",
                                         "Grüße\\nüber\\\\zwei Zeilen", "withData()\t01fe", "Quit()"}));

    QTRY_COMPARE_WITH_TIMEOUT(unregistered.count(), 1, 5000);
    QVERIFY(!watcher.isRegistered());
    // Still 1: the second daemon's failed claim caused no further signal.
    QCOMPARE(registered.count(), 1);
    QVERIFY(!QCopChannel::isRegistered(daemonChannel));
    QVERIFY(!QCopChannel::send(daemonChannel, QStringLiteral("reloadConfig()")));
}

// Without RAVIK_LOG the log lies beside the executable, as in the demo.
void TestQCopChannel::ravikLogsBesideItself()
{
    if (!m_haveBus)
        QSKIP("no session bus");
    // Runs a copy from the temporary directory, so that the log beside the executable lands there
    // and not in the build tree.
    const QString copy = m_dir->filePath(QStringLiteral("Ravik"));
    QVERIFY(QFile::copy(ravikPath(), copy));
    QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcess ravik;
    ProcessGuard guard{&ravik};
    QVERIFY(startRavik(ravik, copy, QString()));
    QTRY_VERIFY_WITH_TIMEOUT(QCopChannel::isRegistered(daemonChannel), 10000);
    QVERIFY(QCopChannel::send(daemonChannel, QStringLiteral("Quit()")));
    QVERIFY(hasFinished(ravik));
    QCOMPARE(ravik.exitCode(), 0);
    QCOMPARE(logLines(m_dir->filePath(QStringLiteral("ravik.log"))), QStringList({"Quit()"}));
}

void TestQCopChannel::documentedCommandsReachTheChannel_data()
{
    QTest::addColumn<QString>("command");
    QFile doc(QDir::cleanPath(QStringLiteral(TESTDATA_DIR "/../../../docs/channels.md")));
    QVERIFY2(doc.open(QIODevice::ReadOnly), qPrintable(doc.fileName()));
    int found = 0;
    for (const QString &line : QString::fromUtf8(doc.readAll()).split(QLatin1Char('\n'))) {
        // The command has to open the line, so prose that merely mentions it is not picked up.
        if (line.contains(QLatin1String("reloadConfig()")) && (line.startsWith(QLatin1String("busctl "))
                                                               || line.startsWith(QLatin1String("dbus-send ")))) {
            // The row is tagged with the line's first word, the tool's name.
            QTest::newRow(qPrintable(line.section(QLatin1Char(' '), 0, 0))) << line;
            ++found;
        }
    }
    // One line for each of the two tools. If the document changes so that a line no longer
    // matches, this fails instead of quietly testing less.
    QCOMPARE(found, 2);
}

// The command lines docs/channels.md gives, run through the shell as a user
// would type them, deliver "reloadConfig()" to whoever holds the channel.
void TestQCopChannel::documentedCommandsReachTheChannel()
{
    QFETCH(QString, command);
    if (!m_haveBus)
        QSKIP("no session bus");
    const QString tool = command.section(QLatin1Char(' '), 0, 0);
    if (QStandardPaths::findExecutable(tool).isEmpty())
        QSKIP(qPrintable(tool + QStringLiteral(" is not installed")));
    QCopChannel holder(daemonChannel);
    QVERIFY(holder.isClaimed());
    QSignalSpy spy(&holder, &QCopChannel::received);

    QProcess shell;
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    QVERIFY(shell.waitForStarted(5000));
    // Runs the event loop while the shell is still busy. The tool may wait for an answer from this
    // process, so blocking on the shell first could hold up both.
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 10000);
    QVERIFY(hasFinished(shell));
    QCOMPARE(shell.exitCode(), 0);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("reloadConfig()"));
    // The documented commands carry no data, which has to arrive as an empty array.
    QCOMPARE(spy.at(0).at(1).toByteArray(), QByteArray());
}

void TestQCopChannel::withoutSessionBus_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("unset");
    QTest::newRow("socket-not-there") << "unix:path=/nonexistent/tst_qcopchannel/bus" << false;
    QTest::newRow("garbage-address") << "not an address" << false;
    QTest::newRow("nothing-announced") << "" << true;
}

// Without a bus nothing is registered, nothing is sent, nothing is claimed,
// and each answer comes at once.
void TestQCopChannel::withoutSessionBus()
{
    QFETCH(QString, address);
    QFETCH(bool, unset);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TST_QCOP_CHILD"), QStringLiteral("nobus"));
    // Dropping the address alone is not enough, as a client may still look for a bus in
    // XDG_RUNTIME_DIR or have one launched through DISPLAY. The runtime directory therefore points
    // to the fresh temporary one.
    if (unset) {
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir->path());
    } else {
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    }
    QProcess child;
    child.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), {});
    // Waits longer than the 5 seconds allowed below, so a slow child is reported with the time it
    // took and not just as unfinished.
    QVERIFY(hasFinished(child, 20000));
    const qint64 elapsed = timer.elapsed();
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(),
             QStringLiteral("registered=0 sent=0 claimed=0 watched=0"));
    QCOMPARE(child.exitCode(), 0);
    QVERIFY2(elapsed < 5000, qPrintable(QStringLiteral("took %1 ms").arg(elapsed)));
}

QTEST_MAIN(TestQCopChannel)
#include "tst_qcopchannel.moc"
