#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace TestSupport {

// An X server of the test's own (Xvfb) for driving a real program with real
// key presses through xdotool. It leaves no lock or socket file behind and
// stops when the object goes. Its socket is open to every local account, so
// a client must show a cookie made for this server, kept in a private folder
// (XAUTHORITY in programEnvironment() and clientEnvironment()).
class VirtualDisplay {
public:
    VirtualDisplay() = default;
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // Why a test on a virtual display can't run here (Xvfb, xdotool or Qt's
    // xcb platform plugin missing); empty when it can.
    static QString missingTools();

    // Starts the server with a screen "<width>x<height>x<depth>"; false with
    // error() telling why when it did not come up.
    bool start(const QString &screen = QStringLiteral("480x640x24"));
    void stop();
    QString error() const { return m_error; }
    // The display's name, ":<number>".
    QString name() const { return m_name; }

    // The environment for a program shown on this display.
    QProcessEnvironment programEnvironment() const;
    // DISPLAY and XAUTHORITY as "NAME=value" entries, for runProcess.
    QStringList clientEnvironment() const;
    // The clients' cookie file.
    QString authorityFile() const;
    // Runs xdotool on this display and returns its standard output; a failure
    // is logged with xdotool's complaint.
    QByteArray xdotool(const QStringList &args, bool *ok = nullptr, int timeoutMs = 15000) const;
    // Focuses the newest visible window of the class (the one on top, which a
    // user sees and types into) and presses the keys, pausing between them.
    bool pressKeys(const QString &windowClass, const QStringList &keyNames, int pauseMs = 0) const;

private:
    QByteArray readDisplayNumber(bool stopWhenEnded);
    bool writeCookie();

    QProcess m_xvfb;
    QTemporaryDir m_private;
    QString m_name;
    QString m_error;
};

}
