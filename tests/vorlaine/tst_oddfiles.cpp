// The settings program when its files are not plain files: a config.ini that
// is a FIFO, a 50 MB file or read-only, a skin.ini linked to /dev/zero, a
// language file or thumbnail that is a FIFO. The window must come up at once
// with small memory, show the defaults for what it can't read, say that a
// setting can't be saved, and leave every such file as it was.
//
// The window runs in a child process (this executable again, with
// TST_ODD_FOLDER set), so that a program that hangs on a file shows as a
// timeout here instead of hanging the suite; the child drives the window
// with the keys and prints what it saw and its peak memory.

#include "actionsfixture.h"

#include "rskinselectdlg.h"
#include "skinitem.h"
#include "znoticedlg.h"
#include "zpopup.h"

#include <QProcess>

#include <cstdio>
#include <memory>
#include <sys/stat.h>

using namespace ActionsFixture;
using namespace TestSupport;

namespace {

void walkTo(RSettingInterface &window, int index)
{
    for (int i = 0; i < 6 && window.settingsList()->currentItem() != index; ++i)
        pressKey(&window, Qt::Key_Down);
    pressKey(&window, Qt::Key_Select);
}

// The child: the window with the daemon's channel held, so that every row
// can be used; it toggles AutoLock, opens the skin chooser and cancels it.
int runWindow(int argc, char **argv)
{
    ProgramPath::set(QString::fromLocal8Bit(qgetenv("TST_ODD_FOLDER")) + QStringLiteral("Vorlaine"));
    ZApplication app(ProgramPath::count(), ProgramPath::vector(), 1);
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    QCopChannel daemon(daemonChannel());
    RSettingInterface window;
    window.show();
    QStringList rows;
    for (int i = 0; i < 5; ++i)
        rows << row(window, i)->title() + QLatin1Char('=') + row(window, i)->value();
    std::printf("rows %s\n", qUtf8Printable(rows.join(QLatin1Char('|'))));

    QString notice = QStringLiteral("none");
    {
        ModalAnswer answer([&](ZPopup *popup) {
            auto *dialog = dynamic_cast<ZNoticeDlg *>(popup);
            notice = popup->title() + QLatin1Char(':') + (dialog ? dialog->text() : QStringLiteral("?"));
            pressKey(popup, Qt::Key_F1);
        }, 1500);
        walkTo(window, 1);
    }
    std::printf("autolock %s %s\n", qUtf8Printable(row(window, 1)->value()), qUtf8Printable(notice));

    QStringList skins;
    {
        ModalAnswer answer([&](ZPopup *popup) {
            if (auto *chooser = dynamic_cast<RSkinSelectDlg *>(popup)) {
                for (int i = 0; i < chooser->skinList()->count(); ++i) {
                    auto *item = dynamic_cast<SkinItem *>(chooser->skinList()->item(i));
                    skins << item->folderName + (item->pixmap(0).isNull() ? QStringLiteral("-") : QString());
                }
            }
            pressKey(popup, Qt::Key_F2);
        });
        walkTo(window, 3);
    }
    std::printf("skins %s\n", qUtf8Printable(skins.join(QLatin1Char(','))));
    // The peak of this program alone: getrusage's would count the parent's
    // memory before the exec as well.
    QFile status(QStringLiteral("/proc/self/status"));
    long peakKb = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                peakKb = line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    std::printf("maxrss %ld\n", peakKb);
    std::fflush(stdout);
    return 0;
}

struct Seen {
    bool finished = false;
    QMap<QString, QString> lines;
    long maxRssKb = 0;
};

Seen runChild(const QString &folder)
{
    QProcess child;
    startThisProgramAgain(child, {QStringLiteral("TST_ODD_FOLDER=") + folder});
    Seen seen;
    if (!child.waitForFinished(20000)) {
        child.kill();
        child.waitForFinished(3000);
        return seen;
    }
    seen.finished = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space > 0)
            seen.lines.insert(QString::fromUtf8(line.left(space)), QString::fromUtf8(line.mid(space + 1)));
    }
    seen.maxRssKb = seen.lines.value(QStringLiteral("maxrss")).toLong();
    return seen;
}

using TestSupport::kindOf;

const QByteArray plainConfig = "[CONFIG] ; by hand\nAutoLock = true\nCurrentSkin = good\nWallPaper = /p/w.png\n";
const QString defaults = QStringLiteral("Status=Running|AutoLock=Disabled|AutoRun=Disabled|Skin=|WallPaper=");
const QString saveError = QStringLiteral("Error:cannot save the setting");

}

class TestOddFiles : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void oddFiles_data();
    void oddFiles();

private:
    std::unique_ptr<HandsetRoot> m_root;
    std::unique_ptr<ProgramFolder> m_folder;
    long m_plainRssKb = 0;
};

void TestOddFiles::init()
{
    m_root = std::make_unique<HandsetRoot>();
    QVERIFY(m_root->isValid());
    m_folder = std::make_unique<ProgramFolder>(m_root->path() + QStringLiteral("/apps/vorlaine"));
    QVERIFY(m_folder->isValid());
    m_folder->addSkin(QStringLiteral("good"), "[SkinInfo]\nName = Good\n");
    m_folder->addSkin(QStringLiteral("other"), "[SkinInfo]\nName = Other\n");
}

void TestOddFiles::cleanup()
{
    m_folder.reset();
    m_root.reset();
}

void TestOddFiles::oddFiles_data()
{
    QTest::addColumn<QString>("odd");     // what is made odd
    QTest::addColumn<QString>("rows");    // the rows as the window opens
    QTest::addColumn<QString>("autolock"); // the AutoLock row after Select, and the notice
    QTest::addColumn<QString>("skins");   // the chooser's rows ("-": no thumbnail)

    const QString plainRows = QStringLiteral("Status=Running|AutoLock=Enabled|AutoRun=Disabled|Skin=Good|WallPaper=w.png");
    QTest::newRow("plain") << "" << plainRows << "Disabled none" << "good,other";
    QTest::newRow("fifo-config") << "fifo-config" << defaults << "Disabled " + saveError << "good,other";
    QTest::newRow("50-MB-config") << "large-config" << defaults << "Disabled " + saveError << "good,other";
    QTest::newRow("read-only-config") << "readonly-config" << plainRows << "Enabled " + saveError << "good,other";
    QTest::newRow("skin-ini-to-dev-zero")
        << "zero-skin" << QStringLiteral("Status=Running|AutoLock=Enabled|AutoRun=Disabled|Skin=|WallPaper=w.png")
        << "Disabled none" << "other";
    QTest::newRow("fifo-language-and-thumbnail") << "fifo-language" << plainRows << "Disabled none" << "good-,other";
}

void TestOddFiles::oddFiles()
{
    QFETCH(QString, odd);
    QFETCH(QString, rows);
    QFETCH(QString, autolock);
    QFETCH(QString, skins);

    const QString config = m_folder->configPath();
    const QString skin = m_folder->path() + QStringLiteral("skin/good/");
    QByteArray configBytes = plainConfig;
    if (odd == QLatin1String("fifo-language"))
        configBytes += "Language = fifo\n";
    QVERIFY(m_folder->writeConfig(configBytes));
    if (odd == QLatin1String("fifo-config")) {
        QVERIFY(QFile::remove(config));
        QCOMPARE(::mkfifo(QFile::encodeName(config).constData(), 0644), 0);
    } else if (odd == QLatin1String("large-config")) {
        QVERIFY(QFile::resize(config, 50 * 1024 * 1024));
    } else if (odd == QLatin1String("readonly-config")) {
        QCOMPARE(::chmod(QFile::encodeName(config).constData(), 0444), 0);
    } else if (odd == QLatin1String("zero-skin")) {
        QVERIFY(QFile::remove(skin + QStringLiteral("skin.ini")));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), skin + QStringLiteral("skin.ini")));
    } else if (odd == QLatin1String("fifo-language")) {
        QVERIFY(QDir().mkpath(m_folder->path() + QStringLiteral("lang")));
        QCOMPARE(::mkfifo(QFile::encodeName(m_folder->path() + QStringLiteral("lang/fifo.ini")).constData(), 0644), 0);
        QVERIFY(QFile::remove(skin + QStringLiteral("thumbnail.png")));
        QCOMPARE(::mkfifo(QFile::encodeName(skin + QStringLiteral("thumbnail.png")).constData(), 0644), 0);
    }
    const QString before = kindOf(config);

    const Seen seen = runChild(m_folder->path());
    QVERIFY2(seen.finished, "the settings program did not come through (hung or ended early)");
    QCOMPARE(seen.lines.value(QStringLiteral("rows")), rows);
    QCOMPARE(seen.lines.value(QStringLiteral("autolock")), autolock);
    QCOMPARE(seen.lines.value(QStringLiteral("skins")), skins);
    if (odd.isEmpty()) {
        m_plainRssKb = seen.maxRssKb;
    } else {
        if (odd.endsWith(QLatin1String("-config")))
            QCOMPARE(kindOf(config), before);
        if (odd == QLatin1String("readonly-config") || odd == QLatin1String("large-config")) {
            QFile file(config);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.read(plainConfig.size()), plainConfig);
        }
        // Beside the plain run's peak (when it ran first): no file was read
        // whole beyond its limit.
        const long boundKb = m_plainRssKb > 0 ? m_plainRssKb + 20 * 1024 : 150 * 1024;
        QVERIFY2(seen.maxRssKb > 0 && seen.maxRssKb < boundKb,
                 qPrintable(QStringLiteral("%1 KB, plain %2 KB").arg(seen.maxRssKb).arg(m_plainRssKb)));
    }
    qInfo("%s: peak %ld KB", qPrintable(odd.isEmpty() ? QStringLiteral("plain") : odd), seen.maxRssKb);
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("TST_ODD_FOLDER"))
        return runWindow(argc, argv);
    return ActionsFixture::runSuite<TestOddFiles>(argc, argv);
}

#include "tst_oddfiles.moc"
