#include "writelock.h"
#include "testsupport.h"
#include "zconfig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

// Several processes writing one settings file at once: each writes keys of
// its own, and every write that reported success must be in the file in the
// end. A writer that holds the lock too long makes the others fail (and say
// so); one that was killed holding it blocks nobody.
//
// The writers are this executable started again with TST_ZCW_MODE set.

namespace {

using TestSupport::folderEntries;
using TestSupport::readFile;
using TestSupport::writeFile;

using TestSupport::env;

// A writer's keys: its own group for some, a shared group for the others, so
// that both new groups and new keys in a group the others write show losses.
QString groupOf(const QString &writer, int i)
{
    return i % 2 ? QStringLiteral("Shared") : QStringLiteral("W-") + writer;
}

QString keyOf(const QString &writer, int i)
{
    return QStringLiteral("%1-k%2").arg(writer).arg(i);
}

std::unique_ptr<QProcess> startChild(const QStringList &vars)
{
    auto child = std::make_unique<QProcess>();
    TestSupport::startThisProgramAgain(*child, vars);
    return child;
}

bool waitForLine(QProcess &child, const QByteArray &line)
{
    while (child.canReadLine() || child.waitForReadyRead(10000)) {
        if (child.readLine().trimmed() == line)
            return true;
    }
    return false;
}

}

class TestZConfigWriters : public QObject {
    Q_OBJECT
public:
    static void initMain();

private slots:
    void init();
    void cleanup();

    void writersLoseNothing_data();
    void writersLoseNothing();
    void heldLockFailsTheWrite();
    void killedHolderBlocksNobody();

private:
    QTemporaryDir *m_dir = nullptr;
};

// "write": waits for TST_ZCW_GO to exist, then writes TST_ZCW_COUNT keys one
// by one and prints "ok <i>" or "failed <i>" for each. "hold": takes the
// lock of TST_ZCW_FILE, prints "locked" and waits to be killed.
void TestZConfigWriters::initMain()
{
    const QString file = env("TST_ZCW_FILE");
    TestSupport::playChildRole("TST_ZCW_MODE", {
        {QStringLiteral("write"), [file] {
            const QString writer = env("TST_ZCW_WRITER");
            const int count = env("TST_ZCW_COUNT").toInt();
            const QByteArray go = QFile::encodeName(env("TST_ZCW_GO"));
            while (::access(go.constData(), F_OK) != 0)
                ::usleep(200);
            ZConfig config(file);
            for (int i = 0; i < count; ++i) {
                const bool ok = config.writeEntry(groupOf(writer, i), keyOf(writer, i), QStringLiteral("v%1").arg(i)).ok();
                std::printf("%s %d\n", ok ? "ok" : "failed", i);
            }
            return 0;
        }},
        {QStringLiteral("hold"), [file] {
            const Handset::WriteLock lock(file);
            std::printf(lock.isLocked() ? "locked\n" : "not locked\n");
            std::fflush(stdout);
            for (;;)
                ::pause();
            return 0;
        }},
    });
}

void TestZConfigWriters::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
}

void TestZConfigWriters::cleanup()
{
    delete m_dir;
    m_dir = nullptr;
}

void TestZConfigWriters::writersLoseNothing_data()
{
    QTest::addColumn<int>("writers");
    QTest::addColumn<bool>("throughLink"); // one writer names the file by a link
    QTest::addColumn<int>("rounds");
    QTest::newRow("two") << 2 << false << 6;
    QTest::newRow("three") << 3 << false << 6;
    QTest::newRow("three-one-through-a-link") << 3 << true << 3;
}

// Writers start together on a file that has a comment and a key by hand; in
// each round every key a writer was told was saved is there with its value,
// the hand-written lines are kept, no group line is doubled and nothing but
// the file is left in its folder.
void TestZConfigWriters::writersLoseNothing()
{
    QFETCH(int, writers);
    QFETCH(bool, throughLink);
    QFETCH(int, rounds);
    const int count = 60;

    // fsync is what a write waits for; memory makes the many of them cheap,
    // and the lock works the same on any local file system.
    QTemporaryDir shm(QStringLiteral("/dev/shm/tst_zconfigwriters-XXXXXX"));
    const QString base = shm.isValid() ? shm.path() : m_dir->path();
    const QString folder = base + QStringLiteral("/settings");
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/config.ini");
    const QString link = base + QStringLiteral("/link.ini");
    if (throughLink)
        QVERIFY(QFile::link(file, link));

    int saved = 0, refused = 0;
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < rounds; ++round) {
        QVERIFY(writeFile(file, "; by hand\n[CONFIG]\nAutoLock = true\n"));
        const QString go = base + QStringLiteral("/go");
        QFile::remove(go);
        std::vector<std::unique_ptr<QProcess>> children;
        for (int w = 0; w < writers; ++w) {
            const QString path = throughLink && w == 0 ? link : file;
            children.push_back(startChild({QStringLiteral("TST_ZCW_MODE=write"), QStringLiteral("TST_ZCW_FILE=") + path,
                                           QStringLiteral("TST_ZCW_WRITER=%1").arg(w),
                                           QStringLiteral("TST_ZCW_COUNT=%1").arg(count), QStringLiteral("TST_ZCW_GO=") + go}));
        }
        QVERIFY(writeFile(go, ""));

        ZConfig result(file);
        for (int w = 0; w < writers; ++w) {
            QProcess &child = *children[size_t(w)];
            QVERIFY(child.waitForFinished(60000));
            QCOMPARE(child.exitCode(), 0);
            const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
            QCOMPARE(lines.size(), count);
            const QString writer = QString::number(w);
            for (int i = 0; i < count; ++i) {
                if (lines.at(i) != "ok " + QByteArray::number(i)) {
                    QCOMPARE(lines.at(i), "failed " + QByteArray::number(i));
                    ++refused;
                    continue;
                }
                ++saved;
                QVERIFY2(result.readEntry(groupOf(writer, i), keyOf(writer, i)) == QStringLiteral("v%1").arg(i),
                         qPrintable(QStringLiteral("round %1: %2 reported saved, not in the file")
                                        .arg(round)
                                        .arg(keyOf(writer, i))));
            }
        }
        const QByteArray bytes = readFile(file);
        QVERIFY(bytes.startsWith("; by hand\n[CONFIG]\nAutoLock = true\n"));
        QCOMPARE(bytes.count("[Shared]"), 1);
        QCOMPARE(result.keyList(QStringLiteral("Shared")).size(), writers * count / 2);
        QCOMPARE(folderEntries(folder), QStringList{QStringLiteral("config.ini")});
    }
    qInfo("%d writers x %d keys x %d rounds: %d saved and all present, %d refused for a held lock, %lld ms",
          writers, count, rounds, saved, refused, timer.elapsed());
    // The lock is held for one write at a time, far shorter than a writer waits.
    QCOMPARE(refused, 0);
}

// While another process holds the lock, a write waits, then fails and leaves
// the file as it was; once the holder ends, the same write goes through.
void TestZConfigWriters::heldLockFailsTheWrite()
{
    const QString file = m_dir->filePath(QStringLiteral("config.ini"));
    const QByteArray old = "[CONFIG]\nAutoLock = false\n";
    QVERIFY(writeFile(file, old));
    auto holder = startChild({QStringLiteral("TST_ZCW_MODE=hold"), QStringLiteral("TST_ZCW_FILE=") + file});
    QVERIFY(waitForLine(*holder, "locked"));

    ZConfig config(file);
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!config.writeEntry(QStringLiteral("CONFIG"), QStringLiteral("AutoLock"), true));
    const qint64 ms = waited.elapsed();
    QVERIFY2(ms >= Handset::WriteLock::DefaultTimeoutMs - 100 && ms < Handset::WriteLock::DefaultTimeoutMs + 1500,
             qPrintable(QString::number(ms)));
    QCOMPARE(readFile(file), old);
    // Readers do not wait for writers: the file is always whole.
    QCOMPARE(config.readBoolEntry(QStringLiteral("CONFIG"), QStringLiteral("AutoLock"), true), false);

    holder->terminate();
    QVERIFY(holder->waitForFinished(5000));
    QVERIFY(config.writeEntry(QStringLiteral("CONFIG"), QStringLiteral("AutoLock"), true));
    QCOMPARE(readFile(file), QByteArray("[CONFIG]\nAutoLock = true\n"));
    QCOMPARE(folderEntries(m_dir->path()), QStringList{QStringLiteral("config.ini")});
}

// A writer killed while it holds the lock leaves its lock file, but the
// kernel let go of the lock: the next write goes through at once and clears
// the file away.
void TestZConfigWriters::killedHolderBlocksNobody()
{
    const QString file = m_dir->filePath(QStringLiteral("InstalledDB"));
    QVERIFY(writeFile(file, "[a]\nk = 1\n"));
    auto holder = startChild({QStringLiteral("TST_ZCW_MODE=hold"), QStringLiteral("TST_ZCW_FILE=") + file});
    QVERIFY(waitForLine(*holder, "locked"));
    holder->kill();
    QVERIFY(holder->waitForFinished(5000));
    QCOMPARE(folderEntries(m_dir->path()), (QStringList{".InstalledDB.lock", "InstalledDB"}));

    QElapsedTimer waited;
    waited.start();
    QVERIFY(ZConfig(file).writeEntry(QStringLiteral("a"), QStringLiteral("k"), 2));
    QVERIFY2(waited.elapsed() < 500, qPrintable(QString::number(waited.elapsed())));
    QCOMPARE(readFile(file), QByteArray("[a]\nk = 2\n"));
    QCOMPARE(folderEntries(m_dir->path()), QStringList{QStringLiteral("InstalledDB")});
}

QTEST_GUILESS_MAIN(TestZConfigWriters)
#include "tst_zconfigwriters.moc"
