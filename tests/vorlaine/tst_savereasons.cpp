// The settings window and the files it shares with other programs: a save
// that fails tells the daemon nothing and names the file and the reason; a
// change made by another program shows in the rows, and the next activation
// switches what the file holds; while another writer holds the file's lock
// the window goes on answering keys.

#include "actionsfixture.h"
#include "tmpfsmount.h"

#include "atomicfile.h"
#include "writelock.h"
#include "zconfig.h"
#include "zpopup.h"

#include <QDir>
#include <QProcess>
#include <QTimer>

#include <cstdio>

#include <memory>
#include <optional>
#include <sys/stat.h>

using namespace ActionsFixture;
using namespace TestSupport;

namespace {

QString entry(const QString &file, const QString &key)
{
    return ZConfig(file).readEntry(QStringLiteral("CONFIG"), key, QStringLiteral("<missing>"));
}

// The child: the window of the program folder in TST_SAVE_EXIT_FOLDER with
// the daemon's channel held. It switches AutoLock, says "saving" once the
// write waits, presses Exit, and tells what it saw once the program's loop
// has ended.
int runExitChild()
{
    ProgramPath::set(QString::fromLocal8Bit(qgetenv("TST_SAVE_EXIT_FOLDER")) + QStringLiteral("Vorlaine"));
    ZApplication app(ProgramPath::count(), ProgramPath::vector(), 1);
    QCopChannel daemon(daemonChannel());
    RSettingInterface window;
    window.show();
    bool exitPressed = false;
    QTimer whileSaving;
    whileSaving.setInterval(5);
    QObject::connect(&whileSaving, &QTimer::timeout, &window, [&] {
        if (!window.isSaving() || exitPressed)
            return;
        std::printf("saving\n");
        std::fflush(stdout);
        exitPressed = true;
        pressKey(&window, Qt::Key_F2);
    });
    whileSaving.start();
    QTimer::singleShot(0, &window, [&] {
        for (int i = 0; i < 6 && window.settingsList()->currentItem() != 1; ++i)
            pressKey(&window, Qt::Key_Down);
        pressKey(&window, Qt::Key_Select);
        // A row that could not be switched: end rather than wait for ever.
        if (!exitPressed)
            ZApplication::instance()->quit();
    });
    app.exec();
    std::printf("ended exit=%s saving=%s autolock=%s\n", exitPressed ? "pressed" : "not-pressed",
                window.isSaving() ? "yes" : "no", qUtf8Printable(row(window, 1)->value()));
    std::fflush(stdout);
    return 0;
}

}

class TestSaveReasons : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void failedSaveSaysWhy_data();
    void failedSaveSaysWhy();
    void outsideChangeShows_data();
    void outsideChangeShows();
    void ownWriteIsNotShownAgain();
    void keysAnsweredWhileLockHeld();
    void exitWaitsForTheSave_data();
    void exitWaitsForTheSave();

private:
    std::unique_ptr<RSettingInterface> openWindow();

    std::unique_ptr<HandsetRoot> m_root;
    std::unique_ptr<ProgramFolder> m_folder;
};

void TestSaveReasons::init()
{
    m_root = std::make_unique<HandsetRoot>();
    QVERIFY(m_root->isValid());
}

void TestSaveReasons::cleanup()
{
    m_folder.reset();
    m_root.reset();
}

std::unique_ptr<RSettingInterface> TestSaveReasons::openWindow()
{
    auto window = std::make_unique<RSettingInterface>();
    window->show();
    return window;
}

void TestSaveReasons::failedSaveSaysWhy_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("busy") << "busy" << "Another program kept the file busy.";
    QTest::newRow("read-only-file") << "read-only-file" << "The file is read-only.";
    QTest::newRow("read-only-medium") << "read-only-medium" << "Its folder or memory is read-only.";
    QTest::newRow("full-medium") << "full-medium" << "The memory is full.";
    QTest::newRow("too-large") << "too-large" << "The file would be too large.";
}

void TestSaveReasons::failedSaveSaysWhy()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);

    const QString medium = m_root->path() + QStringLiteral("/medium");
    QVERIFY(QDir().mkpath(medium));
    std::optional<TmpfsMount> mount;
    if (fault.endsWith(QLatin1String("-medium"))) {
        mount.emplace(medium, "size=256k");
        if (!mount->isMounted())
            QSKIP(qPrintable(QStringLiteral("cannot mount a small tmpfs here (%1)").arg(mount->error())));
    }
    m_folder = std::make_unique<ProgramFolder>(medium + QStringLiteral("/vorlaine"));
    QVERIFY(m_folder->isValid());
    QByteArray config = "; by hand\n[CONFIG]\nCurrentSkin = old\n";
    // Just under the size a read takes: adding the AutoLock key passes it.
    if (fault == QLatin1String("too-large"))
        config += "; " + QByteArray(Handset::MaxReadableFileSize - config.size() - 8, 'x') + '\n';
    QVERIFY(m_folder->writeConfig(config));

    std::unique_ptr<Handset::WriteLock> otherWriter;
    if (fault == QLatin1String("busy")) {
        otherWriter = std::make_unique<Handset::WriteLock>(m_folder->configPath());
        QVERIFY(otherWriter->isLocked());
    } else if (fault == QLatin1String("read-only-file")) {
        QVERIFY(::chmod(QFile::encodeName(m_folder->configPath()).constData(), 0444) == 0);
    } else if (fault == QLatin1String("read-only-medium")) {
        QVERIFY(mount->remountReadOnly());
    } else if (fault == QLatin1String("full-medium")) {
        QVERIFY(fillUp(medium + QStringLiteral("/filler")));
    }

    Recorder recorder(m_folder->configPath());
    auto window = openWindow();
    QCOMPARE(value(*window, 1), QStringLiteral("Disabled"));
    ModalAnswer notice(pressLeft());
    activateRow(*window, 1);
    QVERIFY(notice.wasAnswered());
    QCOMPARE(notice.seenTitle(), QStringLiteral("Error"));
    QCOMPARE(notice.seenText(), QStringLiteral("cannot save the setting\n") + m_folder->configPath()
                                    + QLatin1Char('\n') + reason);

    // Nothing saved, nothing told; the file keeps its bytes and still reads.
    QVERIFY(recorder.settle());
    QCOMPARE(recorder.texts(), QStringList());
    QCOMPARE(m_folder->config(), config);
    QCOMPARE(entry(m_folder->configPath(), QStringLiteral("CurrentSkin")), QStringLiteral("old"));
    QCOMPARE(value(*window, 1), QStringLiteral("Disabled"));
    QVERIFY(!window->isAutoLockOn());
    window.reset();
    otherWriter.reset();
}

void TestSaveReasons::outsideChangeShows_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("autoLockShown");
    QTest::addColumn<QString>("skinShown");
    QTest::addColumn<QString>("wallPaperShown");
    // Another writer replaces the file by a rename, as every settings write does.
    QTest::newRow("replaced-by-rename") << "rename" << "Enabled" << "Other" << "b.png";
    // A hand editor that writes the file in place.
    QTest::newRow("written-in-place") << "in-place" << "Enabled" << "Other" << "b.png";
    // A hundred writes as fast as they go: the rows settle on the last one.
    QTest::newRow("burst-of-writes") << "burst" << "Enabled" << "Other" << "b99.png";
    QTest::newRow("removed") << "removed" << "Disabled" << "" << "";
    QTest::newRow("truncated") << "truncated" << "Disabled" << "" << "";
}

void TestSaveReasons::outsideChangeShows()
{
    QFETCH(QString, how);
    QFETCH(QString, autoLockShown);
    QFETCH(QString, skinShown);
    QFETCH(QString, wallPaperShown);

    m_folder = std::make_unique<ProgramFolder>(m_root->path() + QStringLiteral("/apps/vorlaine"));
    QVERIFY(m_folder->isValid());
    m_folder->addSkin(QStringLiteral("mine"), "[SkinInfo]\nName = Mine\n");
    m_folder->addSkin(QStringLiteral("other"), "[SkinInfo]\nName = Other\n");
    QVERIFY(m_folder->writeConfig("[CONFIG]\nAutoLock = false\nCurrentSkin = mine\nWallPaper = /p/a.png\n"));

    Recorder recorder(m_folder->configPath());
    auto window = openWindow();
    QCOMPARE((QStringList{value(*window, 1), value(*window, 3), value(*window, 4)}),
             (QStringList{"Disabled", "Mine", "a.png"}));

    const QByteArray changed = "[CONFIG]\nAutoLock = true\nCurrentSkin = other\nWallPaper = /p/b.png\n";
    if (how == QLatin1String("rename")) {
        ZConfig other(m_folder->configPath());
        QVERIFY(other.writeEntries(ZConfig::Changes()
                                       .set(QStringLiteral("CONFIG"), QStringLiteral("AutoLock"), true)
                                       .set(QStringLiteral("CONFIG"), QStringLiteral("CurrentSkin"), "other")
                                       .set(QStringLiteral("CONFIG"), QStringLiteral("WallPaper"), "/p/b.png")));
    } else if (how == QLatin1String("in-place")) {
        QFile file(m_folder->configPath());
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        QVERIFY(file.write(changed) == changed.size());
    } else if (how == QLatin1String("burst")) {
        ZConfig other(m_folder->configPath());
        for (int i = 0; i < 100; ++i)
            QVERIFY(other.writeEntries(ZConfig::Changes()
                                           .set(QStringLiteral("CONFIG"), QStringLiteral("AutoLock"), i % 2 == 1)
                                           .set(QStringLiteral("CONFIG"), QStringLiteral("CurrentSkin"),
                                                i % 2 == 1 ? "other" : "mine")
                                           .set(QStringLiteral("CONFIG"), QStringLiteral("WallPaper"),
                                                QStringLiteral("/p/b%1.png").arg(i))));
    } else if (how == QLatin1String("removed")) {
        QVERIFY(QFile::remove(m_folder->configPath()));
    } else if (how == QLatin1String("truncated")) {
        QVERIFY(QFile::resize(m_folder->configPath(), 0));
    }

    const auto shown = [&] {
        return QStringList{value(*window, 1), value(*window, 3), value(*window, 4)};
    };
    const QStringList wanted{autoLockShown, skinShown, wallPaperShown};
    QVERIFY2(waitFor([&] { return shown() == wanted; }, 5000), qPrintable(shown().join(QLatin1Char('|'))));
    QCOMPARE(window->isAutoLockOn(), autoLockShown == QLatin1String("Enabled"));

    // The next activation switches what the file holds, not what the window
    // held before.
    activateRow(*window, 1);
    const bool nowOn = autoLockShown != QLatin1String("Enabled");
    QCOMPARE(entry(m_folder->configPath(), QStringLiteral("AutoLock")),
             nowOn ? QStringLiteral("true") : QStringLiteral("false"));
    QCOMPARE(value(*window, 1), nowOn ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
    QVERIFY(recorder.settle());
    QCOMPARE(recorder.texts(), QStringList{nowOn ? QStringLiteral("enableAutoLock()") : QStringLiteral("disableAutoLock()")});

    // The registry's autostart entry, switched by another program, shows too.
    AM_AppRegistry registry;
    registry.init();
    QCOMPARE(registry.setAutoStartEnabled(window->uuid(), true), 0);
    QVERIFY(waitFor([&] { return value(*window, 2) == QLatin1String("Enabled"); }, 5000));
    QVERIFY(window->isAutoRunOn());
}

// The window's own save comes back through the watcher like anyone's; the
// row already shows it and is not painted anew.
void TestSaveReasons::ownWriteIsNotShownAgain()
{
    m_folder = std::make_unique<ProgramFolder>(m_root->path() + QStringLiteral("/apps/vorlaine"));
    QVERIFY(m_folder->isValid());
    QVERIFY(m_folder->writeConfig("[CONFIG]\nAutoLock = false\nWallPaper = /p/a.png\n"));
    Recorder recorder(m_folder->configPath());
    auto window = openWindow();
    activateRow(*window, 1);
    QCOMPARE(value(*window, 1), QStringLiteral("Enabled"));
    const qint64 icon = row(*window, 1)->pixmap(0).cacheKey();

    // A change from outside after it: once that shows, the window has read
    // the file since its own save.
    QVERIFY(ZConfig(m_folder->configPath()).writeEntry(QStringLiteral("CONFIG"), QStringLiteral("WallPaper"), "/p/z.png"));
    QVERIFY(waitFor([&] { return value(*window, 4) == QLatin1String("z.png"); }, 5000));
    QCOMPARE(value(*window, 1), QStringLiteral("Enabled"));
    QCOMPARE(row(*window, 1)->pixmap(0).cacheKey(), icon);
}

// Another program holds the file's lock while the user switches AutoLock:
// the window takes the Down and Up keys meanwhile, a second Select does not
// start a second write, and once the lock is let go the one write is made
// and the daemon told once.
void TestSaveReasons::keysAnsweredWhileLockHeld()
{
    m_folder = std::make_unique<ProgramFolder>(m_root->path() + QStringLiteral("/apps/vorlaine"));
    QVERIFY(m_folder->isValid());
    QVERIFY(m_folder->writeConfig("[CONFIG]\nAutoLock = false\n"));
    Recorder recorder(m_folder->configPath());
    auto window = openWindow();

    auto otherWriter = std::make_unique<Handset::WriteLock>(m_folder->configPath());
    QVERIFY(otherWriter->isLocked());
    QList<int> rowsSeen;
    bool answered = false;
    // Acts once the write is under way, from inside the window's wait.
    QTimer whileSaving;
    whileSaving.setInterval(5);
    connect(&whileSaving, &QTimer::timeout, window.get(), [&] {
        if (!window->isSaving() || answered)
            return;
        pressKey(window.get(), Qt::Key_Down);
        rowsSeen << window->settingsList()->currentItem();
        pressKey(window.get(), Qt::Key_Up);
        rowsSeen << window->settingsList()->currentItem();
        pressKey(window.get(), Qt::Key_Select);
        rowsSeen << (window->isAutoLockOn() ? 1 : 0);
        answered = true;
        otherWriter.reset();
    });
    whileSaving.start();
    activateRow(*window, 1);
    QVERIFY(answered);
    QCOMPARE(rowsSeen, (QList<int>{2, 1, 0}));
    QCOMPARE(value(*window, 1), QStringLiteral("Enabled"));
    QCOMPARE(entry(m_folder->configPath(), QStringLiteral("AutoLock")), QStringLiteral("true"));
    QVERIFY(recorder.settle());
    QCOMPARE(recorder.texts(), QStringList{QStringLiteral("enableAutoLock()")});
}

void TestSaveReasons::exitWaitsForTheSave_data()
{
    QTest::addColumn<bool>("letGo");
    QTest::addColumn<QString>("autoLock");
    // The other writer lets go while the window waits: the save is made.
    QTest::newRow("lock-let-go") << true << "true";
    // It keeps the lock: the save gives up after its wait, and nothing changes.
    QTest::newRow("lock-kept") << false << "false";
}

// Exit pressed while a save waits for another writer's lock ends the program
// once the save has finished or given up, never in the middle of it.
void TestSaveReasons::exitWaitsForTheSave()
{
    QFETCH(bool, letGo);
    QFETCH(QString, autoLock);

    m_folder = std::make_unique<ProgramFolder>(m_root->path() + QStringLiteral("/apps/vorlaine"));
    QVERIFY(m_folder->isValid());
    QVERIFY(m_folder->writeConfig("[CONFIG]\nAutoLock = false\n"));
    auto otherWriter = std::make_unique<Handset::WriteLock>(m_folder->configPath());
    QVERIFY(otherWriter->isLocked());

    QProcess child;
    startThisProgramAgain(child, {QStringLiteral("TST_SAVE_EXIT_FOLDER=") + m_folder->path()});
    QByteArray out;
    QVERIFY(waitFor([&] {
        child.waitForReadyRead(50);
        out += child.readAllStandardOutput();
        return out.contains("saving\n") || child.state() == QProcess::NotRunning;
    }, 20000));
    QVERIFY2(out.contains("saving\n"), out.constData());
    if (letGo)
        otherWriter.reset();
    if (!child.waitForFinished(20000))
        child.kill();
    out += child.readAllStandardOutput();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QVERIFY2(out.contains("ended exit=pressed saving=no"), out.constData());
    QCOMPARE(entry(m_folder->configPath(), QStringLiteral("AutoLock")), autoLock);
    // Nothing half-written is left beside the file.
    const QStringList left = QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : left)
        QVERIFY2(!name.contains(QLatin1String(".tmp-")), qPrintable(name));
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("TST_SAVE_EXIT_FOLDER"))
        return runExitChild();
    return ActionsFixture::runSuite<TestSaveReasons>(argc, argv);
}
#include "tst_savereasons.moc"
