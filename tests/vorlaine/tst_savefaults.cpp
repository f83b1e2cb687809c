// The settings window when its files cannot be saved: config.ini (and the
// registry's files) on a medium that takes no more bytes. The user toggles a
// row with the keys, sees the save-error notice, and the window goes on with
// the file as it was; once the medium has room the same keys save.
//
// Two media: a file-size limit on this process (always possible: the limit is
// set just before the key press and lifted as soon as the notice shows, with
// SIGXFSZ ignored so that write() fails with EFBIG), and a full tmpfs where
// mounting one is permitted.

#include "actionsfixture.h"
#include "tmpfsmount.h"

#include "am_appregistry.h"
#include "rskinselectdlg.h"
#include "zlistbox.h"
#include "zconfig.h"
#include "zpopup.h"

#include <QDir>

#include <cerrno>
#include <csignal>
#include <memory>
#include <optional>
#include <sys/resource.h>

using namespace ActionsFixture;
using namespace TestSupport;

namespace {

// Lowers this process's file-size limit for as long as it lives, or until
// lift(); the old limit and SIGXFSZ handling come back either way.
class SizeLimit {
public:
    explicit SizeLimit(qint64 bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = m_old;
        limit.rlim_cur = rlim_t(bytes);
        m_active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~SizeLimit() { lift(); }
    bool isActive() const { return m_active; }
    void lift()
    {
        if (!m_active)
            return;
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        ::signal(SIGXFSZ, m_oldHandler);
        m_active = false;
    }

private:
    struct rlimit m_old {};
    sighandler_t m_oldHandler = SIG_DFL;
    bool m_active = false;
};

bool writeImage(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image.save(path, "PNG");
}

QString entry(const QString &file, const QString &key)
{
    return ZConfig(file).readEntry(QStringLiteral("CONFIG"), key, QStringLiteral("<missing>"));
}

}

class TestSaveFaults : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void unsavedSettingKeepsFile_data();
    void unsavedSettingKeepsFile();

private:
    std::unique_ptr<HandsetRoot> m_root;
    std::unique_ptr<ProgramFolder> m_folder;
};

void TestSaveFaults::init()
{
    m_root = std::make_unique<HandsetRoot>();
    QVERIFY(m_root->isValid());
}

void TestSaveFaults::cleanup()
{
    stopStrayDaemon();
    m_folder.reset();
    m_root.reset();
}

void TestSaveFaults::unsavedSettingKeepsFile_data()
{
    QTest::addColumn<bool>("tmpfs");
    QTest::addColumn<int>("rowIndex");
    QTest::addColumn<QString>("oldSkin");
    // The file-size limit: -1 for a few bytes (every write fails), otherwise
    // this many bytes below the size of config.ini, so that a first write that
    // keeps or shrinks the file goes through and a longer one does not.
    QTest::addColumn<int>("limitBelowConfig");
    QTest::addColumn<QStringList>("messages"); // what the daemon hears meanwhile
    QTest::addColumn<QString>("skinAfter");    // CONFIG/CurrentSkin and the Skin row after the failure

    // Saved first, told after: a failed save tells the daemon nothing.
    QTest::newRow("size-limit/autolock") << false << 1 << "old" << -1 << QStringList() << "old";
    QTest::newRow("full-tmpfs/autolock") << true << 1 << "old" << -1 << QStringList() << "old";
    QTest::newRow("size-limit/autorun") << false << 2 << "old" << -1 << QStringList() << "old";
    QTest::newRow("size-limit/skin") << false << 3 << "old" << -1 << QStringList() << "old";
    // The skin alone would fit, with its wallpaper it does not: both are
    // written in one replace, so neither is.
    QTest::newRow("size-limit/skin-wallpaper-refused") << false << 3 << "old" << 0 << QStringList() << "old";
    QTest::newRow("size-limit/skin-shorter-name") << false << 3 << "older" << 2 << QStringList() << "older";
    QTest::newRow("size-limit/wallpaper") << false << 4 << "old" << -1 << QStringList() << "old";
}

void TestSaveFaults::unsavedSettingKeepsFile()
{
    QFETCH(bool, tmpfs);
    QFETCH(int, rowIndex);
    QFETCH(QString, oldSkin);
    QFETCH(int, limitBelowConfig);
    QFETCH(QStringList, messages);
    QFETCH(QString, skinAfter);

    const QString medium = m_root->path() + QStringLiteral("/medium");
    QVERIFY(QDir().mkpath(medium));
    std::optional<TmpfsMount> mount;
    if (tmpfs) {
        mount.emplace(medium, "size=256k");
        if (!mount->isMounted())
            QSKIP(qPrintable(QStringLiteral("cannot mount a small tmpfs here (%1); the size-limit rows still run")
                                 .arg(mount->error())));
    }
    m_folder = std::make_unique<ProgramFolder>(medium + QStringLiteral("/vorlaine"));
    QVERIFY(m_folder->isValid());
    m_folder->addSkin(QStringLiteral("new"), "[SkinInfo]\nName = New\n");
    m_folder->addSkin(oldSkin, "[SkinInfo]\nName = Was\n");
    QVERIFY(writeImage(m_root->platformPath(QStringLiteral("/ezxlocal/download/mystuff/good.png"))));
    const QString installedDb = m_root->platformPath(QStringLiteral("/ezxlocal/download/appwrite/am/InstalledDB"));
    QVERIFY(writeFile(installedDb, "[00112233-4455-6677-8899-aabbccddeeff]\nName = Another program\n"));
    QVERIFY(m_folder->writeConfig("; by hand\n[CONFIG]\nAutoLock = false\nCurrentSkin = " + oldSkin.toUtf8()
                                  + "\nWallPaper = /p/old.png\n"));
    const QByteArray config = m_folder->config();
    const QByteArray registry = readFile(installedDb);

    const QString filler = medium + QStringLiteral("/filler");
    if (tmpfs)
        QVERIFY(fillUp(filler));

    Recorder recorder(m_folder->configPath());
    auto window = std::make_unique<RSettingInterface>();
    window->show();
    const QStringList rows = {value(*window, 1), value(*window, 2), value(*window, 3), value(*window, 4)};
    QCOMPARE(rows, (QStringList{"Disabled", "Disabled", "Was", "old.png"}));

    // The chooser and the picker take their first entry: the skin "new", the
    // one picture.
    // The skin chooser opens on the skin in use: the keys walk to "new" from there.
    const auto pickFirst = [](ZPopup *popup) {
        if (auto *chooser = qobject_cast<RSkinSelectDlg *>(popup)) {
            ZListBox *list = chooser->skinList();
            for (int i = 0; i < list->count() + 1 && list->currentItem() != 0; ++i)
                pressKey(popup, Qt::Key_Down);
        } else {
            pressKey(popup, Qt::Key_Down);
        }
        pressKey(popup, Qt::Key_Select);
    };
    {
        std::unique_ptr<ModalAnswer> dialog;
        if (rowIndex >= 3)
            dialog = std::make_unique<ModalAnswer>(pickFirst);
        std::unique_ptr<SizeLimit> limit;
        ModalAnswer notice([&](ZPopup *popup) {
            if (limit)
                limit->lift();
            pressLeft()(popup);
        });
        if (!tmpfs) {
            limit = std::make_unique<SizeLimit>(limitBelowConfig < 0 ? 8 : config.size() - limitBelowConfig);
            QVERIFY(limit->isActive());
        }
        activateRow(*window, rowIndex);
        if (limit)
            limit->lift();
        if (dialog)
            QVERIFY(dialog->wasAnswered());
        QVERIFY(notice.wasAnswered());
        QCOMPARE(notice.seenTitle(), QStringLiteral("Error"));
        QCOMPARE(notice.seenText(), QStringLiteral("cannot save the setting\n%1\nThe memory is full.")
                                        .arg(rowIndex == 2 ? installedDb : m_folder->configPath()));
    }

    // The window runs on, showing what the files hold.
    QVERIFY(window->isVisible());
    QVERIFY(!window->isAutoLockOn());
    QVERIFY(!window->isAutoRunOn());
    QVERIFY(!registryAutoStart(window->uuid()));
    QCOMPARE(readFile(installedDb), registry);
    QCOMPARE(value(*window, 3), skinAfter == QLatin1String("new") ? QStringLiteral("New") : QStringLiteral("Was"));
    if (skinAfter == oldSkin) {
        QCOMPARE(m_folder->config(), config);
    } else {
        QCOMPARE(entry(m_folder->configPath(), QStringLiteral("CurrentSkin")), skinAfter);
        QCOMPARE(entry(m_folder->configPath(), QStringLiteral("WallPaper")), QStringLiteral("/p/old.png"));
    }
    QCOMPARE((QStringList{value(*window, 1), value(*window, 2), value(*window, 4)}),
             (QStringList{rows.at(0), rows.at(1), rows.at(3)}));
    QVERIFY(waitFor([&] { return recorder.messages().size() >= messages.size(); }, 3000));
    QVERIFY(recorder.settle());
    QCOMPARE(recorder.texts(), messages);
    for (const Recorder::Message &m : recorder.messages())
        QCOMPARE(m.config, m_folder->config());

    // With room again, the same keys save without a notice.
    if (tmpfs)
        QVERIFY(QFile::remove(filler));
    std::unique_ptr<ModalAnswer> dialog;
    if (rowIndex >= 3)
        dialog = std::make_unique<ModalAnswer>(pickFirst);
    ModalAnswer unexpected(pressLeft(), 1500);
    activateRow(*window, rowIndex);
    QVERIFY(!unexpected.wasAnswered());
    switch (rowIndex) {
    case 1:
        QCOMPARE(value(*window, 1), QStringLiteral("Enabled"));
        QCOMPARE(entry(m_folder->configPath(), QStringLiteral("AutoLock")), QStringLiteral("true"));
        break;
    case 2:
        QCOMPARE(value(*window, 2), QStringLiteral("Enabled"));
        QVERIFY(registryAutoStart(window->uuid()));
        QVERIFY(readFile(installedDb).startsWith(registry));
        break;
    case 3:
        QCOMPARE(value(*window, 3), QStringLiteral("New"));
        QCOMPARE(entry(m_folder->configPath(), QStringLiteral("CurrentSkin")), QStringLiteral("new"));
        QCOMPARE(entry(m_folder->configPath(), QStringLiteral("WallPaper")),
                 m_folder->path() + QStringLiteral("skin/new/background.png"));
        break;
    case 4:
        QCOMPARE(value(*window, 4), QStringLiteral("good.png"));
        QCOMPARE(entry(m_folder->configPath(), QStringLiteral("WallPaper")),
                 m_root->platformPath(QStringLiteral("/ezxlocal/download/mystuff/good.png")));
        break;
    }
    QVERIFY(readFile(m_folder->configPath()).startsWith("; by hand\n[CONFIG]\n"));
    window.reset();
    m_folder.reset();
}

ACTIONS_TEST_MAIN(TestSaveFaults)
#include "tst_savefaults.moc"
