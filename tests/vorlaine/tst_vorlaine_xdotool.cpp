// The real Vorlaine on an X server of its own, driven with real key presses:
// the user starts the stand-in daemon from the Status row, switches automatic
// locking on, stops the daemon and leaves with Exit; the daemon's log and
// config.ini show what was done.

#include "actionsfixture.h"

#include <QProcess>
#include <QStandardPaths>

#include <memory>

using namespace ActionsFixture;
using namespace TestSupport;

class TestVorlaineXdotool : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startLockAndStop();

private:
    bool startX();
    QByteArray xdotool(const QStringList &args, int timeoutMs = 10000);
    void keys(const QStringList &names);

    std::unique_ptr<HandsetRoot> m_root;
    std::unique_ptr<ProgramFolder> m_folder;
    QProcess m_x;
    QProcess m_vorlaine;
    QString m_display;
    QString m_window;
};

void TestVorlaineXdotool::init()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("Xvfb or xdotool is not on PATH");
    m_root = std::make_unique<HandsetRoot>();
    QVERIFY(m_root->isValid());
    // The program runs from a folder of the test's own, through a link to the
    // build's executable: argument 0 names the link's folder.
    m_folder = std::make_unique<ProgramFolder>(m_root->path() + QStringLiteral("/apps/lock settings"));
    QVERIFY(m_folder->isValid());
    QVERIFY(QFile::link(QStringLiteral(HANDSET_BIN_DIR "/Vorlaine"), m_folder->path() + QStringLiteral("Vorlaine")));
    QVERIFY(startX());
}

void TestVorlaineXdotool::cleanup()
{
    for (QProcess *process : {&m_vorlaine, &m_x}) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
    stopStrayDaemon();
    m_folder.reset();
    m_root.reset();
}

bool TestVorlaineXdotool::startX()
{
    // The server picks a free display and writes its number to fd 1. No lock
    // file and no socket file: it leaves nothing behind in /tmp.
    m_x.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolock"),
                                       QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("480x640x24"),
                                       QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-nolisten"),
                                       QStringLiteral("unix")});
    if (!m_x.waitForStarted(5000))
        return false;
    if (!waitFor([this] { return m_x.canReadLine() || m_x.state() == QProcess::NotRunning; }, 10000))
        return false;
    const QByteArray number = m_x.readLine().trimmed();
    if (number.isEmpty())
        return false;
    m_display = QLatin1Char(':') + QString::fromLatin1(number);
    return true;
}

QByteArray TestVorlaineXdotool::xdotool(const QStringList &args, int timeoutMs)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("xdotool"), args);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

void TestVorlaineXdotool::keys(const QStringList &names)
{
    xdotool(QStringList{QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window});
    xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")} + names);
}

void TestVorlaineXdotool::startLockAndStop()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_vorlaine.setProcessEnvironment(env);
    m_vorlaine.setProcessChannelMode(QProcess::ForwardedChannels);
    m_vorlaine.start(m_folder->path() + QStringLiteral("Vorlaine"), QStringList());
    QVERIFY(m_vorlaine.waitForStarted(5000));

    m_window = QString::fromLatin1(
        xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--name"), QStringLiteral("Vorlaine")})
            .split('\n')
            .value(0));
    if (m_window.isEmpty())
        m_window = QString::fromLatin1(xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                                                QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                                                QStringLiteral("Vorlaine")})
                                           .split('\n')
                                           .value(0));
    QVERIFY2(!m_window.isEmpty(), "the settings window never appeared");
    // Without a window manager activation may be refused; focus is what counts.
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window}, 2000);
    QVERIFY(!QCopChannel::isRegistered(daemonChannel()));

    // Status row: start the daemon.
    keys({QStringLiteral("Down"), QStringLiteral("Return")});
    QVERIFY2(waitFor([] { return QCopChannel::isRegistered(daemonChannel()); }, 10000),
             "the daemon did not start from the Status row");

    // AutoLock row: switch automatic locking on.
    keys({QStringLiteral("Down"), QStringLiteral("Return")});
    QVERIFY(waitFor(
        [this] {
            return ZConfig(m_folder->configPath()).readBoolEntry(QStringLiteral("CONFIG"), QStringLiteral("AutoLock"), false);
        },
        10000));

    // Status row again: stop the daemon.
    keys({QStringLiteral("Up"), QStringLiteral("Return")});
    QVERIFY2(waitFor([] { return !QCopChannel::isRegistered(daemonChannel()); }, 10000),
             "the daemon did not stop");

    // Exit.
    keys({QStringLiteral("F2")});
    QVERIFY(m_vorlaine.waitForFinished(10000));
    QCOMPARE(m_vorlaine.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_vorlaine.exitCode(), 0);

    QCOMPARE(logLines(m_folder->logPath()), (QStringList{QStringLiteral("enableAutoLock()"), QStringLiteral("Quit()")}));
    ZConfig config(m_folder->configPath());
    QCOMPARE(config.keyList(QStringLiteral("CONFIG")), QStringList{QStringLiteral("AutoLock")});
    QVERIFY(config.readBoolEntry(QStringLiteral("CONFIG"), QStringLiteral("AutoLock"), false));
}

ACTIONS_TEST_MAIN(TestVorlaineXdotool)
#include "tst_vorlaine_xdotool.moc"
