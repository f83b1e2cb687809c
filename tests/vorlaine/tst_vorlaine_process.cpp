// The real Vorlaine executable, started from a folder of its own as on the
// phone, with the stand-in daemon running, stopped, and with no session bus
// at all. The program prints nothing and takes no arguments, so the state it
// shows is read off its screen: it runs on a virtual X display of the test's
// own, and the screen is searched for the row icons it must show (and for
// the grey of the rows it must grey out). The Exit key then ends it, and the
// files it was given must be as they were.

#include "settingsfixture.h"

#include "am_appregistry.h"
#include "virtualdisplay.h"

#include <QDirIterator>
#include <QImage>
#include <QStandardPaths>

using namespace SettingsFixture;
using namespace TestSupport;

namespace {

const char Uuid[] = "{e05b318d-0906-47b4-b516-d0e9efe3dad8}";

// Where an icon lies on the screen; (-1, -1) when it is not there.
QPoint findIcon(const QImage &screen, const QImage &icon)
{
    // Only fully opaque pixels: the rest blend with the row behind.
    QList<QPoint> probe;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            if (qAlpha(icon.pixel(x, y)) == 255)
                probe << QPoint(x, y);
        }
    }
    const auto close = [](QRgb a, QRgb b) {
        return qAbs(qRed(a) - qRed(b)) <= 6 && qAbs(qGreen(a) - qGreen(b)) <= 6 && qAbs(qBlue(a) - qBlue(b)) <= 6;
    };
    for (int y = 0; y + icon.height() <= screen.height(); ++y) {
        for (int x = 0; x + icon.width() <= screen.width(); ++x) {
            bool match = !probe.isEmpty();
            for (const QPoint &p : probe) {
                if (!close(screen.pixel(x + p.x(), y + p.y()), icon.pixel(p))) {
                    match = false;
                    break;
                }
            }
            if (match)
                return QPoint(x, y);
        }
    }
    return QPoint(-1, -1);
}

// An icon as a greyed-out row paints it: faded to 40% over the white row.
QImage faded(const QImage &icon)
{
    QImage out = icon.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = out.pixel(x, y);
            const auto mix = [](int v) { return int(v * 0.4 + 255 * 0.6 + 0.5); };
            out.setPixel(x, y, qRgba(mix(qRed(c)), mix(qGreen(c)), mix(qBlue(c)), qAlpha(c)));
        }
    }
    return out;
}

// The darkest ink in the text of the row whose icon lies at `icon`: black
// for a usable row, grey for a greyed one.
int darkestText(const QImage &screen, const QPoint &icon)
{
    int darkest = 255 * 3;
    for (int y = qMax(0, icon.y() - 5); y < qMin(screen.height(), icon.y() + 29); ++y) {
        for (int x = icon.x() + 28; x < screen.width() - 4; ++x) {
            const QRgb c = screen.pixel(x, y);
            darkest = qMin(darkest, qRed(c) + qGreen(c) + qBlue(c));
        }
    }
    return darkest;
}

// Every file under a folder with its bytes.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, readFile(path));
    }
    return files;
}

}

class TestVorlaineProcess : public QObject {
    Q_OBJECT
public:
    explicit TestVorlaineProcess(AppFolder &folder) : m_folder(folder) {}

private slots:
    void initTestCase();
    void cleanupTestCase();

    void showsTheState_data();
    void showsTheState();

private:
    QImage screenshot() const;
    QImage icon(const QString &name) const
    {
        return QImage(m_folder.path() + "img/" + name + ".png").convertToFormat(QImage::Format_ARGB32);
    }

    AppFolder &m_folder;
    VirtualDisplay m_display;
    QTemporaryDir m_runtime;
};

void TestVorlaineProcess::initTestCase()
{
    for (const char *tool : {"Xvfb", "import", "xdotool"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (packages xvfb, imagemagick, xdotool)").arg(tool)));
    }
    QVERIFY(QFile::exists(HANDSET_BIN_DIR "/Vorlaine"));
    QVERIFY(m_runtime.isValid());

    // The phone's screen size: the screen is searched pixel by pixel.
    QVERIFY2(m_display.start(QStringLiteral("240x320x24")), qPrintable(m_display.error()));
}

void TestVorlaineProcess::cleanupTestCase()
{
    m_display.stop();
}

QImage TestVorlaineProcess::screenshot() const
{
    const ProcessResult shot =
        runProcess("import", {"-display", m_display.name(), "-window", "root", "png:-"},
                   m_display.clientEnvironment(), 10000);
    return QImage::fromData(shot.out, "PNG").convertToFormat(QImage::Format_RGB32);
}

void TestVorlaineProcess::showsTheState_data()
{
    QTest::addColumn<bool>("daemon");
    QTest::addColumn<bool>("bus");
    QTest::addColumn<QByteArray>("config");   // null: no config.ini
    QTest::addColumn<bool>("registryAutoRun");
    QTest::addColumn<QStringList>("shown");   // status, autolock and autorun icons
    QTest::addColumn<QStringList>("notShown");

    QTest::newRow("daemon-running") << true << true << QByteArray("[CONFIG]\nAutoLock = true\n") << true
                                    << QStringList{"status_on", "autolock_on", "autorun_on"}
                                    << QStringList{"status_off", "autolock_off", "autorun_off"};
    QTest::newRow("daemon-stopped") << false << true << QByteArray() << false
                                    << QStringList{"status_off", "autolock_off", "autorun_off"}
                                    << QStringList{"status_on", "autolock_on", "autorun_on"};
    QTest::newRow("no-session-bus") << false << false << QByteArray("[CONFIG]\nAutoLock = true\n") << true
                                    << QStringList{"status_off", "autolock_on", "autorun_on"}
                                    << QStringList{"status_on", "autolock_off", "autorun_off"};
}

void TestVorlaineProcess::showsTheState()
{
    QFETCH(bool, daemon);
    QFETCH(bool, bus);
    QFETCH(QByteArray, config);
    QFETCH(bool, registryAutoRun);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, notShown);

    HandsetRoot root;
    QVERIFY(root.isValid());
    QVERIFY(m_folder.reset());
    QVERIFY(QFile::copy(HANDSET_BIN_DIR "/Vorlaine", m_folder.path() + "Vorlaine"));
    if (!config.isNull())
        QVERIFY(m_folder.writeConfig(config));
    {
        AM_AppRegistry registry;
        QCOMPARE(registry.init(), 0);
        QCOMPARE(registry.setAutoStartEnabled(QUuid::fromString(QLatin1String(Uuid)), registryAutoRun), 0);
    }
    StandInDaemon ravik(root.work() + "/ravik.log");
    if (daemon)
        QVERIFY(ravik.start());
    else
        QVERIFY(!QCopChannel::isRegistered(daemonChannel()));

    const QMap<QString, QByteArray> before = snapshot(root.path());
    const QMap<QString, QByteArray> appBefore = snapshot(m_folder.path());

    QProcessEnvironment env = m_display.programEnvironment();
    env.insert("XDG_RUNTIME_DIR", m_runtime.path());
    if (!bus)
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root.work() + "/no-bus-here");
    QProcess vorlaine;
    vorlaine.setProcessEnvironment(env);
    vorlaine.setWorkingDirectory(root.work());
    vorlaine.start(m_folder.path() + "Vorlaine", QStringList());
    QVERIFY(vorlaine.waitForStarted(5000));

    // The settings list is painted once the Skin icon can be seen; the rows
    // the daemon's absence greys out fade their icons.
    const auto rowIcon = [&](const QString &name, bool greyed) {
        return greyed ? faded(icon(name)) : icon(name);
    };
    QImage screen;
    const QImage skinIcon = rowIcon("skin", !daemon);
    QVERIFY2(waitFor([&] {
                 screen = screenshot();
                 return findIcon(screen, skinIcon).x() >= 0 || vorlaine.state() != QProcess::Running;
             }, 15000),
             "the settings window never showed");
    if (vorlaine.state() != QProcess::Running) {
        const QByteArray why = "Vorlaine ended before its window showed: "
                               + QByteArray(vorlaine.exitStatus() == QProcess::CrashExit ? "crashed" : "exit code ")
                               + QByteArray::number(vorlaine.exitCode()) + ", it said:\n"
                               + vorlaine.readAllStandardError();
        QFAIL(why.constData());
    }
    // The first look may have caught the list half painted: look again until
    // two looks in a row agree.
    QVERIFY2(waitFor([&] {
                 const QImage again = screenshot();
                 const bool settled = again == screen;
                 screen = again;
                 return settled;
             }, 15000),
             "the settings window never stopped changing");

    QList<QPoint> rows;
    for (const QString &name : shown)
        rows << findIcon(screen, rowIcon(name, !daemon && !rows.isEmpty()));
    rows << findIcon(screen, rowIcon("skin", !daemon)) << findIcon(screen, rowIcon("wallpaper", !daemon));
    for (int i = 0; i < rows.size(); ++i)
        QVERIFY2(rows.at(i).x() >= 0, qPrintable("not on the screen: row " + QString::number(i)));
    for (const QString &name : notShown) {
        QVERIFY2(findIcon(screen, icon(name)).x() < 0, qPrintable(name + " is on the screen"));
        QVERIFY2(findIcon(screen, faded(icon(name))).x() < 0, qPrintable(name + " is on the screen, greyed"));
    }
    for (int i = 1; i < rows.size(); ++i)
        QVERIFY2(rows.at(i).y() > rows.at(i - 1).y(), "the rows are out of order");

    // The Status row is always usable; the other four only with the daemon.
    const int statusInk = darkestText(screen, rows.at(0));
    QVERIFY(statusInk < 150);
    for (int i = 1; i < rows.size(); ++i) {
        const int ink = darkestText(screen, rows.at(i));
        if (daemon)
            QVERIFY2(qAbs(ink - statusInk) < 40, qPrintable(QString("row %1 is grey: %2").arg(i).arg(ink)));
        else
            QVERIFY2(ink > statusInk + 200, qPrintable(QString("row %1 is not grey: %2").arg(i).arg(ink)));
    }

    // Exit, as the user leaves: the right soft key.
    const ProcessResult key = runProcess("xdotool", {"key", "F2"}, m_display.clientEnvironment(), 10000);
    QCOMPARE(key.exitCode, 0);
    if (!vorlaine.waitForFinished(5000)) {
        vorlaine.kill();
        vorlaine.waitForFinished(3000);
        QFAIL("Exit did not end the program");
    }
    QCOMPARE(vorlaine.exitStatus(), QProcess::NormalExit);
    QCOMPARE(vorlaine.exitCode(), 0);
    QCOMPARE(QString::fromLocal8Bit(vorlaine.readAllStandardOutput()), QString());
    QCOMPARE(QString::fromLocal8Bit(vorlaine.readAllStandardError()), QString());

    // Looking changes nothing: no file written, none created, no message sent.
    QCOMPARE(snapshot(m_folder.path()), appBefore);
    QMap<QString, QByteArray> after = snapshot(root.path());
    after.remove(root.work() + "/ravik.log");
    QMap<QString, QByteArray> expected = before;
    expected.remove(root.work() + "/ravik.log");
    QCOMPARE(after, expected);
    QVERIFY(!QFile::exists(root.platformPath("/ezxlocal/download/appwrite/am/InstalledDB")));
    QCOMPARE(ravik.log(), QByteArray());
}

SETTINGS_TEST_MAIN(TestVorlaineProcess)
#include "tst_vorlaine_process.moc"
