// The daemon's record in the application manager's InstalledDB, written when
// the user switches automatic start on: its group, its eighteen keys in order
// with their values, the one debug line, the other programs' records and the
// file's comments left as they were, and the record written again (not twice)
// on the next switch-on, with the folder the program runs from then.

#include "actionsfixture.h"
#include "tmpfsmount.h"

#include "zconfig.h"

#include <QRegularExpression>

#include <memory>

using namespace ActionsFixture;
using namespace TestSupport;

namespace {

const QByteArray OtherPrograms = "; registry of the application manager\n"
                                 "[11111111-2222-4333-8444-555555555555]\n"
                                 "Name = Other Program\n"
                                 "AppType = 1\n"
                                 "\n"
                                 "# a comment between groups\n"
                                 "[zz-last]\n"
                                 "Key=value\n";

struct Expected {
    const char *key;
    QVariant value; // QString for text, int for integers
};

QList<Expected> expectedRecord(const QString &appId, const QString &directory)
{
    const QString icon = QStringLiteral("icon.png");
    return {
        {"AniIcon", icon},
        {"AppID", appId},
        {"AppType", 0},
        {"Args", QString()},
        {"Attribute", 2},
        {"BigIcon", icon},
        {"Daemon", 0},
        {"Directory", directory},
        {"ExecId", QStringLiteral("ravik")},
        {"GroupID", QStringLiteral("root")},
        {"Icon", icon},
        {"LockEnabled", 1},
        {"Name", QStringLiteral("Vorlaine Daemon")},
        {"NameResourceId", QString()},
        {"ObjectType", 2},
        {"SVGIcon", icon},
        {"SimpleIcon", icon},
        {"UserID", QStringLiteral("root")},
    };
}

QStringList debugLines;

void collectDebug(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg)
        debugLines << message;
}

}

class TestRegisterDaemon : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void recordOnSwitchOn();
    void writtenAgainOnNextSwitchOn();
    void nearlyFullMediumTakesAllOrNothing();

private:
    QString installedDbPath() const
    {
        return m_root->platformPath(QStringLiteral("/ezxlocal/download/appwrite/am/InstalledDB"));
    }
    void verifyRecord(const QString &directory);
    void switchAutoRun(RSettingInterface &window, bool expectOn);

    std::unique_ptr<HandsetRoot> m_root;
    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<Recorder> m_daemon;
    QString m_group;
};

void TestRegisterDaemon::init()
{
    m_root = std::make_unique<HandsetRoot>();
    QVERIFY(m_root->isValid());
    m_folder = std::make_unique<ProgramFolder>(m_root->path() + QStringLiteral("/apps/vorlaine"));
    QVERIFY(m_folder->isValid());
    // The AutoRun row is usable only while the daemon runs.
    m_daemon = std::make_unique<Recorder>(m_folder->configPath());
    QVERIFY(m_daemon->isClaimed());
    QVERIFY(writeFile(installedDbPath(), OtherPrograms));
}

void TestRegisterDaemon::cleanup()
{
    m_daemon.reset();
    m_folder.reset();
    m_root.reset();
}

void TestRegisterDaemon::switchAutoRun(RSettingInterface &window, bool expectOn)
{
    debugLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectDebug);
    activateRow(window, 2);
    qInstallMessageHandler(previous);
    QCOMPARE(window.isAutoRunOn(), expectOn);
}

void TestRegisterDaemon::verifyRecord(const QString &directory)
{
    ZConfig db(installedDbPath());
    QCOMPARE(db.groupList().count(m_group), 1);
    const QList<Expected> expected = expectedRecord(QLatin1Char('{') + m_group + QLatin1Char('}'), directory);
    QStringList keys;
    for (const Expected &e : expected)
        keys << QLatin1String(e.key);
    QCOMPARE(db.keyList(m_group), keys);
    for (const Expected &e : expected) {
        const QString key = QLatin1String(e.key);
        if (e.value.typeId() == QMetaType::Int) {
            // Written as an integer: it reads back as one, and as its digits.
            QCOMPARE(db.readNumEntry(m_group, key, -99), e.value.toInt());
            QCOMPARE(db.readEntry(m_group, key), QString::number(e.value.toInt()));
        } else {
            QCOMPARE(db.readEntry(m_group, key, QStringLiteral("<missing>")), e.value.toString());
        }
    }
}

void TestRegisterDaemon::recordOnSwitchOn()
{
    RSettingInterface window;
    window.show();
    m_group = window.uuid().toString(QUuid::WithoutBraces);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                .match(m_group)
                .hasMatch());

    switchAutoRun(window, true);
    QCOMPARE(debugLines, QStringList{m_group});
    verifyRecord(m_folder->path());
    QVERIFY(m_folder->path().endsWith(QLatin1Char('/')));

    // The other records and the comments are where they were, byte for byte.
    const QByteArray after = readFile(installedDbPath());
    QVERIFY2(after.startsWith(OtherPrograms), after.constData());

    // Switching off leaves the record and writes no debug line.
    switchAutoRun(window, false);
    QVERIFY(debugLines.isEmpty());
    verifyRecord(m_folder->path());
}

void TestRegisterDaemon::writtenAgainOnNextSwitchOn()
{
    RSettingInterface window;
    window.show();
    m_group = window.uuid().toString(QUuid::WithoutBraces);
    switchAutoRun(window, true);
    switchAutoRun(window, false);

    // Someone changed the record meanwhile, and the program was moved.
    ZConfig db(installedDbPath());
    QVERIFY(db.writeEntry(m_group, QStringLiteral("Name"), QStringLiteral("tampered")));
    QVERIFY(db.writeEntry(m_group, QStringLiteral("LockEnabled"), 7));
    const QString moved = m_root->path() + QStringLiteral("/elsewhere/Vorlaine 2/");
    ProgramPath::set(moved + QStringLiteral("Vorlaine"));

    switchAutoRun(window, true);
    QCOMPARE(debugLines, QStringList{m_group});
    verifyRecord(moved);
    QVERIFY(readFile(installedDbPath()).startsWith(OtherPrograms));
}

// The application manager's folder on a medium with one page left: the old
// registry fills its page but for 150 bytes, room for the record's first keys
// but not for all eighteen. Switching automatic start on shows the save-error
// notice and leaves InstalledDB byte for byte, the row Disabled and the
// registry's automatic start off; with room again the whole record goes in.
void TestRegisterDaemon::nearlyFullMediumTakesAllOrNothing()
{
    const QString am = m_root->platformPath(QStringLiteral("/ezxlocal/download/appwrite/am"));
    const TmpfsMount medium(am, "size=64k,mode=0755");
    if (!medium.isMounted())
        QSKIP(qPrintable(QStringLiteral("cannot mount a small tmpfs here: %1").arg(medium.error())));
    QByteArray old = OtherPrograms + "; ";
    old += QByteArray(4096 - 150 - old.size() - 1, 'p') + '\n';
    QVERIFY(writeFile(installedDbPath(), old));
    const QString filler = am + QStringLiteral("/filler");
    QVERIFY(fillUp(filler));
    QVERIFY(QFile::resize(filler, (QFileInfo(filler).size() + 4095) / 4096 * 4096 - 4096));

    auto window = std::make_unique<RSettingInterface>();
    window->show();
    m_group = window->uuid().toString(QUuid::WithoutBraces);
    {
        ModalAnswer notice(pressLeft());
        switchAutoRun(*window, false);
        QVERIFY(notice.wasAnswered());
        QCOMPARE(notice.seenText(), QStringLiteral("cannot save the setting\n%1\nThe memory is full.").arg(installedDbPath()));
    }
    QCOMPARE(readFile(installedDbPath()), old);
    QCOMPARE(value(*window, 2), QStringLiteral("Disabled"));
    QVERIFY(!registryAutoStart(window->uuid()));
    QCOMPARE(folderEntries(am), (QStringList{"InstalledDB", "filler"}));

    QVERIFY(QFile::remove(filler));
    ModalAnswer unexpected(pressLeft(), 1500);
    switchAutoRun(*window, true);
    QVERIFY(!unexpected.wasAnswered());
    verifyRecord(m_folder->path());
    QVERIFY(readFile(installedDbPath()).startsWith(old));
    QVERIFY(registryAutoStart(window->uuid()));
}

ACTIONS_TEST_MAIN(TestRegisterDaemon)
#include "tst_registerdaemon.moc"
