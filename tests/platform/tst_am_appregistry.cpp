/*
 * Tests that an auto-start flag, kept as a file of its own for each identity, outlives the
 * registry object that wrote it. QtTest runs init() before and cleanup() after every test
 * function, so each test starts with a fresh temporary root that EZX_ROOT names and that holds an
 * InstalledDB with one entry. The tests find the file through flagFile() and write and read it
 * through the setter and getter. These return 0 for success, while the flag itself comes back
 * through a reference argument.
 */
#include "am_appregistry.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {

using TestSupport::readFile;
using TestSupport::writeFile;

const QString amFolder = QStringLiteral("/ezxlocal/download/appwrite/am");
const QUuid daemonId(QStringLiteral("{6b3f1c2a-8d4e-4f5a-9b7c-0e1d2f3a4b5c}"));
const QUuid otherId(QStringLiteral("{00112233-4455-6677-8899-aabbccddeeff}"));
// The section name is daemonId without its braces. otherId has no section, so it stands for an
// identity that is not installed.
const QByteArray installedDb = "[6b3f1c2a-8d4e-4f5a-9b7c-0e1d2f3a4b5c]\nName = Vorlaine Daemon\n";

}

class TestAmAppRegistry : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void flagFileLiesBesideInstalledDb();
    void flagRoundTrip();
    void unknownIdentityReadsOff();
    void missingFolderFailsToWrite();

private:
    // Owned by hand: init() makes it and cleanup() deletes it, which also removes the folder on
    // disk.
    QTemporaryDir *m_root = nullptr;
    QString m_am;
};

void TestAmAppRegistry::init()
{
    m_root = new QTemporaryDir;
    QVERIFY(m_root->isValid());
    qputenv("EZX_ROOT", QFile::encodeName(m_root->path()));
    m_am = m_root->path() + amFolder;
    QVERIFY(QDir().mkpath(m_am));
    // A local object, so its destructor closes the file and writes out the buffer before the test
    // function starts.
    QFile db(m_am + QStringLiteral("/InstalledDB"));
    QVERIFY(db.open(QIODevice::WriteOnly));
    QCOMPARE(db.write(installedDb), qint64(installedDb.size()));
}

void TestAmAppRegistry::cleanup()
{
    delete m_root;
    m_root = nullptr;
    qunsetenv("EZX_ROOT");
}

void TestAmAppRegistry::flagFileLiesBesideInstalledDb()
{
    const QFileInfo flag(AM_AppRegistry::flagFile(daemonId));
    QCOMPARE(flag.absolutePath(), QFileInfo(m_am + QStringLiteral("/InstalledDB")).absolutePath());
    // The file name carries the UUID without braces, spelled as in the InstalledDB section.
    QVERIFY(flag.fileName().contains(QStringLiteral("6b3f1c2a-8d4e-4f5a-9b7c-0e1d2f3a4b5c")));
    QVERIFY(AM_AppRegistry::flagFile(otherId) != flag.filePath());
}

// A flag set by one registry object is what a later one, in a later run of
// the program, reads; each identity keeps its own, and InstalledDB is left
// alone.
void TestAmAppRegistry::flagRoundTrip()
{
    AM_AppRegistry writer(nullptr, "writer");
    QCOMPARE(writer.objectName(), QStringLiteral("writer"));
    QCOMPARE(writer.init(), 0);
    QCOMPARE(writer.setAutoStartEnabled(daemonId, true), 0);
    QVERIFY(QFile::exists(AM_AppRegistry::flagFile(daemonId)));

    auto *reader = new AM_AppRegistry;
    QCOMPARE(reader->init(), 0);
    bool enabled = false;
    QCOMPARE(reader->isAutoStartEnabled(daemonId, enabled), 0);
    QVERIFY(enabled);
    // Set to the opposite of what is expected, so that a getter that leaves its argument untouched
    // fails the check below.
    enabled = true;
    QCOMPARE(reader->isAutoStartEnabled(otherId, enabled), 0);
    QVERIFY(!enabled);
    delete reader;

    QCOMPARE(writer.setAutoStartEnabled(daemonId, false), 0);
    // This object never calls init(): reading and writing are expected to work without it.
    AM_AppRegistry again;
    enabled = true;
    QCOMPARE(again.isAutoStartEnabled(daemonId, enabled), 0);
    QVERIFY(!enabled);
    QCOMPARE(again.setAutoStartEnabled(daemonId, true), 0);
    QCOMPARE(again.isAutoStartEnabled(daemonId, enabled), 0);
    QVERIFY(enabled);

    QCOMPARE(readFile(m_am + QStringLiteral("/InstalledDB")), installedDb);
    // InstalledDB and one flag file. Reading otherId made no file, and switching off and on left
    // no second one; hidden files are counted too.
    QCOMPARE(QDir(m_am).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TestAmAppRegistry::unknownIdentityReadsOff()
{
    AM_AppRegistry registry;
    QCOMPARE(registry.init(), 0);
    bool enabled = true;
    QCOMPARE(registry.isAutoStartEnabled(otherId, enabled), 0);
    QVERIFY(!enabled);

    // The null identity is nobody's: it reads off and cannot be switched on.
    enabled = true;
    QCOMPARE(registry.isAutoStartEnabled(QUuid(), enabled), 0);
    QVERIFY(!enabled);
    QVERIFY(registry.setAutoStartEnabled(QUuid(), true) != 0);

    // A flag file someone garbled reads as off too.
    QFile garbled(AM_AppRegistry::flagFile(otherId));
    QVERIFY(garbled.open(QIODevice::WriteOnly));
    // Two bytes that are not valid UTF-8, a section name without its closing bracket and a key
    // without a value.
    garbled.write("\xff\xfe[AutoStart\nEnabled\n");
    garbled.close();
    enabled = true;
    QCOMPARE(registry.isAutoStartEnabled(otherId, enabled), 0);
    QVERIFY(!enabled);
}

// Without the application manager's folder nothing can be kept: init and
// the write say so, and a read still answers off.
void TestAmAppRegistry::missingFolderFailsToWrite()
{
    QVERIFY(QDir(m_am).removeRecursively());
    AM_AppRegistry registry;
    QVERIFY(registry.init() != 0);
    QVERIFY(registry.setAutoStartEnabled(daemonId, true) != 0);
    bool enabled = true;
    QCOMPARE(registry.isAutoStartEnabled(daemonId, enabled), 0);
    QVERIFY(!enabled);
    // The failed write must not have made the folder again.
    QVERIFY(!QFileInfo::exists(m_am));
}

QTEST_MAIN(TestAmAppRegistry)
#include "tst_am_appregistry.moc"
