#include "virtualdisplay.h"

#include "testsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLibraryInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

namespace TestSupport {

VirtualDisplay::~VirtualDisplay()
{
    stop();
}

QString VirtualDisplay::missingTools()
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
        return QStringLiteral("Xvfb or xdotool is not installed");
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/libqxcb.so"))
        return QStringLiteral("Qt's xcb platform plugin is not installed");
    return QString();
}

QByteArray VirtualDisplay::readDisplayNumber(bool stopWhenEnded)
{
    QElapsedTimer clock;
    clock.start();
    QByteArray number;
    while (clock.elapsed() < 15000 && !number.contains('\n')) {
        m_xvfb.waitForReadyRead(200);
        number += m_xvfb.readAllStandardOutput();
        if (stopWhenEnded && m_xvfb.state() == QProcess::NotRunning)
            break;
    }
    return number.trimmed();
}

// One MIT-MAGIC-COOKIE-1 entry of the family "any", with no address and no
// display number, so that it serves the server (which reads every cookie of
// its file) and its clients (for whom it matches any display) alike; the
// number is known only once the server runs.
bool VirtualDisplay::writeCookie()
{
    if (!m_private.isValid())
        return false;
    quint32 random[4];
    QRandomGenerator::system()->fillRange(random);
    const auto field = [](const QByteArray &bytes) {
        return QByteArray(1, char(bytes.size() >> 8)) + char(bytes.size() & 0xff) + bytes;
    };
    const QByteArray entry = QByteArray::fromHex("ffff") + field({}) + field({}) +
                             field("MIT-MAGIC-COOKIE-1") +
                             field(QByteArray(reinterpret_cast<const char *>(random), sizeof random));
    QFile file(authorityFile());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) && file.write(entry) == entry.size() &&
           file.flush();
}

bool VirtualDisplay::start(const QString &screen)
{
    if (!writeCookie()) {
        m_error = QStringLiteral("cannot write the display's cookie into a private folder");
        return false;
    }
    // Xvfb picks a free display itself and writes its number to the fd given.
    // No lock file and no socket file: nothing is written outside the test's
    // folders. -noreset: a server that resets when its last client leaves
    // drops a client that is connecting at that moment, as the next program
    // a test starts often is.
    const QStringList common{"-displayfd", "1",      "-noreset", "-auth", authorityFile(), "-screen", "0", screen,
                             "-nolisten",  "tcp"};
    m_xvfb.setProcessChannelMode(QProcess::SeparateChannels);
    m_xvfb.start("Xvfb", QStringList{"-nolock", "-nolisten", "unix"} + common);
    if (!m_xvfb.waitForStarted(5000)) {
        m_error = QStringLiteral("Xvfb did not start");
        return false;
    }
    QByteArray number = readDisplayNumber(true);
    if (number.isEmpty()) {
        // Some servers refuse "-nolisten unix" (abstract sockets only); try with the socket.
        m_xvfb.kill();
        m_xvfb.waitForFinished(2000);
        m_xvfb.start("Xvfb", QStringList{"-nolock"} + common);
        if (!m_xvfb.waitForStarted(5000)) {
            m_error = QStringLiteral("Xvfb did not start");
            return false;
        }
        number = readDisplayNumber(false);
    }
    if (number.isEmpty()) {
        m_error = QString::fromLocal8Bit(m_xvfb.readAllStandardError());
        return false;
    }
    m_name = ":" + QString::fromLatin1(number);
    return true;
}

void VirtualDisplay::stop()
{
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(3000)) {
            m_xvfb.kill();
            m_xvfb.waitForFinished(2000);
        }
    }
}

QProcessEnvironment VirtualDisplay::programEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_name);
    env.insert("XAUTHORITY", authorityFile());
    env.insert("QT_QPA_PLATFORM", "xcb");
    return env;
}

QStringList VirtualDisplay::clientEnvironment() const
{
    return {"DISPLAY=" + m_name, "XAUTHORITY=" + authorityFile()};
}

QString VirtualDisplay::authorityFile() const
{
    return m_private.filePath(QStringLiteral("Xauthority"));
}

QByteArray VirtualDisplay::xdotool(const QStringList &args, bool *ok, int timeoutMs) const
{
    const ProcessResult result = runProcess("xdotool", args, clientEnvironment(), timeoutMs);
    if (ok)
        *ok = result.exitCode == 0;
    if (result.exitCode != 0)
        qWarning("xdotool %s: %s", qPrintable(args.join(' ')), result.err.constData());
    return result.out;
}

bool VirtualDisplay::pressKeys(const QString &windowClass, const QStringList &keyNames, int pauseMs) const
{
    bool ok = false;
    const QList<QByteArray> ids =
        xdotool({"search", "--sync", "--onlyvisible", "--class", windowClass}, &ok).trimmed().split('\n');
    if (!ok || ids.isEmpty() || ids.last().isEmpty())
        return false;
    xdotool({"windowfocus", "--sync", QString::fromLatin1(ids.last())}, &ok);
    if (!ok)
        return false;
    for (const QString &key : keyNames) {
        xdotool({"key", "--clearmodifiers", key}, &ok);
        if (!ok)
            return false;
        if (pauseMs > 0)
            QTest::qWait(pauseMs);
    }
    return true;
}

}
