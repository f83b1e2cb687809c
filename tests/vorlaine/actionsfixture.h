#pragma once

// What the suites of the settings program's actions share: a session bus of
// the suite's own (suites run side by side, and each would otherwise meet the
// others on the daemon channel), an argument 0 that a test can point at a
// program folder of its own, that folder with the build's icons and the
// stand-in daemon beside it, and a recorder that plays the daemon inside the
// test process.

#include "settingsfixture.h"

#include "am_appregistry.h"
#include "qcopchannel.h"
#include "rsettinginterface.h"
#include "testsupport.h"
#include "zapplication.h"
#include "zconfig.h"
#include "zlistbox.h"
#include "zsettingitem.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ActionsFixture {

using SettingsFixture::daemonChannel;
using SettingsFixture::readFile;
using SettingsFixture::writeFile;

// A dbus-daemon for this process alone, ended with it (also when the test
// program dies). Programs started by the tests inherit its address.
class PrivateBus {
public:
    bool start()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::close(fds[0]);
            ::dup2(fds[1], 3);
            // Its complaints about fd limits are of no interest to a test.
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0)
                ::dup2(null, 2);
            ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3",
                     static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (m_pid < 0) {
            ::close(fds[0]);
            return false;
        }
        QByteArray address;
        char c;
        pollfd pfd{fds[0], POLLIN, 0};
        while (::poll(&pfd, 1, 5000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            address += c;
        ::close(fds[0]);
        if (address.isEmpty())
            return false;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.constData(), 1);
        return true;
    }

    ~PrivateBus()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

private:
    pid_t m_pid = -1;
};

// Argument 0 as the application object keeps it. The settings program finds
// every file of its own from it, so a test moves the program by setting it.
class ProgramPath {
public:
    static void set(const QString &path)
    {
        storage() = QFile::encodeName(path);
        vector()[0] = storage().data();
    }
    static int &count()
    {
        static int argc = 1;
        return argc;
    }
    static char **vector()
    {
        static char *argv[2] = {nullptr, nullptr};
        return argv;
    }

private:
    static QByteArray &storage()
    {
        static QByteArray bytes;
        return bytes;
    }
};

// The stand-in daemon's log, as lines.
inline QStringList logLines(const QString &path)
{
    const QString text = QString::fromUtf8(readFile(path));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A program folder of the test's own, inside the handset root: the build's
// icons, the built stand-in daemon as its Ravik (unless told otherwise), and
// argument 0 pointing at its Vorlaine. The daemon logs to ravik.log there.
class ProgramFolder {
public:
    enum class Daemon { Present, Missing };

    ProgramFolder(const QString &path, Daemon daemon = Daemon::Present)
        : m_path(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'))
    {
        QDir().mkpath(m_path);
        m_valid = SettingsFixture::copyBinFolder(QStringLiteral("img"), m_path);
        if (daemon == Daemon::Present)
            m_valid = QFile::link(QStringLiteral(HANDSET_BIN_DIR "/Ravik"), m_path + QStringLiteral("Ravik"))
                && m_valid;
        qputenv("RAVIK_LOG", QFile::encodeName(logPath()));
        ProgramPath::set(m_path + QStringLiteral("Vorlaine"));
    }

    bool isValid() const { return m_valid; }
    QString path() const { return m_path; }
    QString configPath() const { return m_path + QStringLiteral("config.ini"); }
    QString logPath() const { return m_path + QStringLiteral("ravik.log"); }
    QByteArray config() const { return readFile(configPath()); }
    bool writeConfig(const QByteArray &bytes) const { return writeFile(configPath(), bytes); }

    // A skin package; empty texts leave the file or the key out.
    void addSkin(const QString &folder, const QByteArray &skinIni, bool thumbnail = true) const
    {
        const QString package = m_path + QStringLiteral("skin/") + folder + QLatin1Char('/');
        QDir().mkpath(package);
        if (!skinIni.isNull())
            writeFile(package + QStringLiteral("skin.ini"), skinIni);
        if (thumbnail) {
            QImage image(48, 36, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(qHash(folder) % 360, 200, 200));
            image.save(package + QStringLiteral("thumbnail.png"));
        }
    }

private:
    QString m_path;
    bool m_valid = false;
};

// A CONFIG entry of config.ini as the bytes hold it (a copy taken earlier).
inline QString configEntry(const QByteArray &configBytes, const QString &key)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/config.ini");
    writeFile(path, configBytes);
    return ZConfig(path).readEntry(QStringLiteral("CONFIG"), key, QStringLiteral("<missing>"));
}

// Plays the daemon inside the test process: holds the channel and notes each
// message with config.ini as it was when the message came in.
class Recorder : public QObject {
public:
    struct Message {
        QString text;
        QByteArray config;
    };

    explicit Recorder(const QString &configPath) : m_configPath(configPath)
    {
        m_channel = new QCopChannel(daemonChannel(), this);
        connect(m_channel, &QCopChannel::received, this,
                [this](const QString &message, const QByteArray &) { m_got.append({message, readFile(m_configPath)}); });
    }

    bool isClaimed() const { return m_channel->isClaimed(); }
    const QList<Message> &messages() const { return m_got; }
    QStringList texts() const
    {
        QStringList list;
        for (const Message &m : m_got)
            list << m.text;
        return list;
    }
    // Waits until every message sent so far has come in: a probe sent now
    // on the same bus connection arrives after them. The probe is not kept.
    // False when it never came.
    bool settle()
    {
        const QString probe = QStringLiteral("settle-probe()");
        if (!QCopChannel::send(daemonChannel(), probe))
            return false;
        const auto hasProbe = [&] {
            return std::any_of(m_got.cbegin(), m_got.cend(), [&](const Message &m) { return m.text == probe; });
        };
        const bool came = TestSupport::waitFor(hasProbe, 5000);
        m_got.removeIf([&](const Message &m) { return m.text == probe; });
        return came;
    }

private:
    QString m_configPath;
    QCopChannel *m_channel = nullptr;
    QList<Message> m_got;
};

// Ends any daemon a test left on the channel: politely, then by its process id.
inline void stopStrayDaemon()
{
    if (!QCopChannel::isRegistered(daemonChannel()))
        return;
    QCopChannel::send(daemonChannel(), QStringLiteral("Quit()"));
    if (TestSupport::waitFor([] { return !QCopChannel::isRegistered(daemonChannel()); }, 3000))
        return;
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return;
    const uint pid = bus->servicePid(QCopChannel::busName(daemonChannel())).value();
    if (pid > 0 && pid != uint(::getpid()))
        ::kill(pid_t(pid), SIGKILL);
    TestSupport::waitFor([] { return !QCopChannel::isRegistered(daemonChannel()); }, 3000);
}

// Whether the application manager's registry starts the program at power-on.
inline bool registryAutoStart(const QUuid &uuid)
{
    AM_AppRegistry registry;
    registry.init();
    bool on = false;
    registry.isAutoStartEnabled(uuid, on);
    return on;
}

inline ZSettingItem *row(RSettingInterface &window, int index)
{
    return static_cast<ZSettingItem *>(window.settingsList()->item(index));
}

inline QString value(RSettingInterface &window, int index)
{
    return row(window, index)->value();
}

inline QImage iconOf(RSettingInterface &window, int index)
{
    return row(window, index)->pixmap(0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

inline QImage iconFile(const ProgramFolder &folder, const QString &name)
{
    return QImage(folder.path() + QStringLiteral("img/") + name + QStringLiteral(".png"))
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Whether rows 1 to 4 can be reached and activated.
inline bool daemonRowsUsable(RSettingInterface &window)
{
    bool all = true;
    for (int i = 1; i <= 4; ++i)
        all = all && row(window, i)->isActivatable();
    return all;
}
inline bool daemonRowsGreyed(RSettingInterface &window)
{
    bool none = true;
    for (int i = 1; i <= 4; ++i)
        none = none && !row(window, i)->isSelectable() && !row(window, i)->isEnabled();
    return none;
}

// Walks to row `index` with the Down key (it wraps) and activates it with
// the select key.
inline void activateRow(RSettingInterface &window, int index)
{
    for (int i = 0; i < 6 && window.settingsList()->currentItem() != index; ++i)
        TestSupport::pressKey(&window, Qt::Key_Down);
    QCOMPARE(window.settingsList()->currentItem(), index);
    TestSupport::pressKey(&window, Qt::Key_Select);
}

template<class TestObject>
int runSuite(int argc, char **argv)
{
    PrivateBus bus;
    if (!bus.start())
        qWarning("no dbus-daemon of our own: the suite uses the session bus it was given");
    ProgramPath::set(QFile::decodeName(argv[0]));
    ZApplication app(ProgramPath::count(), ProgramPath::vector(), 1);
    TestObject test;
    const int result = QTest::qExec(&test, argc, argv);
    stopStrayDaemon();
    return result;
}

}

#define ACTIONS_TEST_MAIN(TestObject)                                                                                \
    int main(int argc, char **argv)                                                                                  \
    {                                                                                                                \
        return ActionsFixture::runSuite<TestObject>(argc, argv);                                                     \
    }
