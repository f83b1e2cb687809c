#pragma once

// What the settings program's suites share: the program's own folder (the
// folder its argument 0 names), made in a temporary directory with the real
// icons and language files of the build, and the stand-in daemon.

#include "qcopchannel.h"
#include "testsupport.h"
#include "zapplication.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace SettingsFixture {

using TestSupport::readFile;
using TestSupport::writeFile;

inline const QString &daemonChannel()
{
    static const QString channel = QStringLiteral("/EZX/Vorlaine");
    return channel;
}

// Copies a folder of the build's bin folder (img, lang) into the app folder.
inline bool copyBinFolder(const QString &name, const QString &appFolder)
{
    const QDir from(QStringLiteral(HANDSET_BIN_DIR "/") + name);
    if (!from.exists())
        return false;
    QDir().mkpath(appFolder + name);
    bool ok = true;
    const QStringList files = from.entryList(QDir::Files);
    for (const QString &file : files)
        ok = QFile::copy(from.filePath(file), appFolder + name + QLatin1Char('/') + file) && ok;
    return ok;
}

// The folder the test program pretends to run from: argument 0 is set to
// <folder>/Vorlaine before the application object is made.
class AppFolder {
public:
    AppFolder() : m_path(m_dir.path() + QStringLiteral("/app/")) {}

    bool isValid() const { return m_dir.isValid(); }
    // Ends in "/".
    QString path() const { return m_path; }
    QString configPath() const { return m_path + QStringLiteral("config.ini"); }

    // Empties the folder and puts the build's icons and language files in it.
    bool reset()
    {
        QDir(m_path).removeRecursively();
        return QDir().mkpath(m_path) && copyBinFolder(QStringLiteral("img"), m_path)
            && copyBinFolder(QStringLiteral("lang"), m_path);
    }

    bool writeConfig(const QByteArray &bytes) const { return writeFile(configPath(), bytes); }
    bool writeLanguage(const QString &name, const QByteArray &bytes) const
    {
        return writeFile(m_path + QStringLiteral("lang/") + name + QStringLiteral(".ini"), bytes);
    }
    bool writeSkinIni(const QString &folder, const QByteArray &bytes) const
    {
        return writeFile(m_path + QStringLiteral("skin/") + folder + QStringLiteral("/skin.ini"), bytes);
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// The built stand-in for the lock-screen daemon: holds the daemon channel
// while it runs and logs each message it gets.
class StandInDaemon {
public:
    explicit StandInDaemon(const QString &logPath) : m_logPath(logPath) {}
    ~StandInDaemon() { stop(); }

    // Starts it and waits until the channel is held; false when it never was.
    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RAVIK_LOG"), m_logPath);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(HANDSET_BIN_DIR "/Ravik"), QStringList());
        if (!m_process.waitForStarted(5000))
            return false;
        return TestSupport::waitFor([] { return QCopChannel::isRegistered(daemonChannel()); }, 5000);
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        QCopChannel::send(daemonChannel(), QStringLiteral("Quit()"));
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
        TestSupport::waitFor([] { return !QCopChannel::isRegistered(daemonChannel()); }, 3000);
    }

    QByteArray log() const { return readFile(m_logPath); }

private:
    QString m_logPath;
    QProcess m_process;
};

// A session bus of the suite's own, so that suites running side by side (and
// a daemon on the desktop's own bus) never see each other's daemon channel.
// Its socket lies in a temporary folder; the programs the suite starts
// inherit the address.
class PrivateBus {
public:
    PrivateBus()
    {
        if (!m_dir.isValid())
            return;
        m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                        QStringLiteral("--address=unix:dir=") + m_dir.path()});
        if (!m_daemon.waitForStarted(5000))
            return;
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) {
        }
        m_address = m_daemon.readLine().trimmed();
        if (!m_address.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_address);
    }
    ~PrivateBus()
    {
        m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }
    bool isValid() const { return !m_address.isEmpty(); }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QByteArray m_address;
};

// The test programs' entry: the application object sees argument 0 as
// <app folder>/Vorlaine, so the settings window looks for its files there.
template<class TestObject>
int runSuite(int argc, char **argv)
{
    PrivateBus bus;
    if (!bus.isValid()) {
        qWarning("cannot start a session bus of the suite's own (is dbus-daemon installed?)");
        return 1;
    }
    AppFolder folder;
    if (!folder.isValid() || !folder.reset()) {
        qWarning("cannot make the application folder (is the build's bin/img there?)");
        return 1;
    }
    QByteArray program = QFile::encodeName(folder.path() + QStringLiteral("Vorlaine"));
    std::vector<char *> args(argv, argv + argc);
    args[0] = program.data();
    args.push_back(nullptr);
    int appArgc = argc;
    ZApplication app(appArgc, args.data(), 1);
    TestObject test(folder);
    return QTest::qExec(&test, argc, argv);
}

}

#define SETTINGS_TEST_MAIN(TestObject)                                                                               \
    int main(int argc, char **argv)                                                                                  \
    {                                                                                                                \
        return SettingsFixture::runSuite<TestObject>(argc, argv);                                                    \
    }
