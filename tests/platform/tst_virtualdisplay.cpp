// The tests' own X server (TestSupport::VirtualDisplay) is reached with its
// cookie only: a client without it, and another local account (a child
// turned into the user nobody, when the suite runs as root), hear
// "Authorization required".

#include "testsupport.h"
#include "virtualdisplay.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

using namespace TestSupport;

// One server, started in initTestCase(), serves both refusal tests. Each test runs xdpyinfo as a
// real client and looks at its exit code and error text, because a failure alone could also mean
// that the server was not reached. Missing tools skip the tests instead of failing them.
class TestVirtualDisplay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void onlyTheCookieOpensIt();
    void anotherUserIsRefused();

private:
    VirtualDisplay m_display;
};

void TestVirtualDisplay::initTestCase()
{
    // A skip in initTestCase() skips the remaining tests as well, so none of them runs without a
    // server.
    const QString missing = VirtualDisplay::missingTools();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    if (QStandardPaths::findExecutable("xdpyinfo").isEmpty())
        QSKIP("xdpyinfo is not installed (package x11-utils)");
    QVERIFY2(m_display.start(), qPrintable(m_display.error()));
}

void TestVirtualDisplay::onlyTheCookieOpensIt()
{
    const QFileInfo cookie(m_display.authorityFile());
    QVERIFY(cookie.isFile());
    // The User bits depend on who runs the suite and are masked out; what remains must be exactly
    // owner read and write.
    QCOMPARE(cookie.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(QFileInfo(cookie.path()).permissions() & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                        QFile::ExeOther),
             QFile::Permissions());

    // Shows that the display works at all, without which the refusal below would prove nothing.
    const ProcessResult own = runProcess("xdpyinfo", {}, m_display.clientEnvironment(), 15000);
    QVERIFY2(own.exitCode == 0, own.err.constData());

    // Naming a file that does not exist keeps the client from falling back to a cookie file in the
    // home folder.
    const ProcessResult bare =
        runProcess("xdpyinfo", {}, {"DISPLAY=" + m_display.name(), "XAUTHORITY=/nonexistent"}, 15000);
    QVERIFY2(bare.exitCode != 0, "a client without the cookie opened the display");
    QVERIFY2(bare.err.contains("Authorization required"), bare.err.constData());
}

void TestVirtualDisplay::anotherUserIsRefused()
{
    if (geteuid() != 0)
        QSKIP("not run as root: cannot become another user to try the display as one");
    if (QStandardPaths::findExecutable("setpriv").isEmpty())
        QSKIP("setpriv is not installed (package util-linux)");
    // The shell's exit code is that of its last command, xdpyinfo; id and cat are judged by their
    // output. Clearing the groups drops those inherited from root.
    const ProcessResult nobody = runProcess("setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--",
                                                        "sh", "-c", "id -un; cat -- \"$XAUTHORITY\" >/dev/null; xdpyinfo"},
                                            m_display.clientEnvironment(), 15000);
    QVERIFY2(nobody.out.startsWith("nobody\n"), nobody.out.constData());
    QVERIFY2(nobody.err.contains("Permission denied"), "the user nobody could read the cookie file");
    QVERIFY2(nobody.exitCode != 0, "the user nobody opened the display");
    QVERIFY2(nobody.err.contains("Authorization required"), nobody.err.constData());
}

QTEST_MAIN(TestVirtualDisplay)
#include "tst_virtualdisplay.moc"
