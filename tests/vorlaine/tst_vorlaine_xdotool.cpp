// The real Vorlaine on an X server of its own, driven with real key presses:
// the user starts the stand-in daemon from the Status row, switches automatic
// locking on, stops the daemon and leaves with Exit; the daemon's log and
// config.ini show what was done.

#include "actionsfixture.h"
#include "virtualdisplay.h"

#include <QProcess>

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
    QByteArray xdotool(const QStringList &args, int timeoutMs = 10000);
    void keys(const QStringList &names);

    std::unique_ptr<HandsetRoot> m_root;
    std::unique_ptr<ProgramFolder> m_folder;
    VirtualDisplay m_display;
    QProcess m_vorlaine;
    QString m_window;
};

void TestVorlaineXdotool::init()
{
    const QString missing = VirtualDisplay::missingTools();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    m_root = std::make_unique<HandsetRoot>();
    QVERIFY(m_root->isValid());
    // The program runs from a folder of the test's own, through a link to the
    // build's executable: argument 0 names the link's folder.
    m_folder = std::make_unique<ProgramFolder>(m_root->path() + QStringLiteral("/apps/lock settings"));
    QVERIFY(m_folder->isValid());
    QVERIFY(QFile::link(QStringLiteral(HANDSET_BIN_DIR "/Vorlaine"), m_folder->path() + QStringLiteral("Vorlaine")));
    QVERIFY2(m_display.start(), qPrintable(m_display.error()));
}

void TestVorlaineXdotool::cleanup()
{
    if (m_vorlaine.state() != QProcess::NotRunning) {
        m_vorlaine.kill();
        m_vorlaine.waitForFinished(3000);
    }
    m_display.stop();
    stopStrayDaemon();
    m_folder.reset();
    m_root.reset();
}

QByteArray TestVorlaineXdotool::xdotool(const QStringList &args, int timeoutMs)
{
    return m_display.xdotool(args, nullptr, timeoutMs);
}

void TestVorlaineXdotool::keys(const QStringList &names)
{
    xdotool(QStringList{QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window});
    xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")} + names);
}

void TestVorlaineXdotool::startLockAndStop()
{
    m_vorlaine.setProcessEnvironment(m_display.programEnvironment());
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
