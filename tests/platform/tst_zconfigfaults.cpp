#include "am_appregistry.h"
#include "testsupport.h"
#include "tmpfsmount.h"
#include "zconfig.h"
#include "zconfigdocument.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

// What a settings file survives: a medium that takes no more bytes, a writer
// killed at any moment, and other processes writing between our writes.
//
// The writers run in child processes: this executable started again with
// TST_ZCF_MODE set. TST_ZCF_SEED replays a run of the killed-writer test,
// TST_ZCF_ROUNDS changes how many kills it makes.

namespace {

using TestSupport::fillUp;
using TestSupport::folderEntries;
using TestSupport::readFile;
using TestSupport::TmpfsMount;
using TestSupport::writeFile;

const QUuid daemonId(QStringLiteral("{6b3f1c2a-8d4e-4f5a-9b7c-0e1d2f3a4b5c}"));
const QString amFolder = QStringLiteral("/ezxlocal/download/appwrite/am");

using TestSupport::env;

// Write number i of a burst: groups and keys repeat so that lines are both
// added and changed; values of very different lengths make a torn or mixed
// file show.
struct Step {
    QString group, key, value;
};
Step burstStep(quint64 seed, int i)
{
    QRandomGenerator rng(quint32(seed) ^ quint32(seed >> 32) ^ quint32(i * 2654435761u));
    const QString body(int(rng.bounded(2000)), QLatin1Char("abcxyz"[i % 6]));
    return {QStringLiteral("G%1").arg(i % 3), QStringLiteral("k%1").arg(i % 5),
            QStringLiteral("%1:%2:%3").arg(seed).arg(i).arg(body)};
}

// Eighteen keys of one record, of text and integer forms, as the daemon's
// record in InstalledDB has them.
const int recordKeys = 18;
ZConfig::Changes recordChanges(const QString &group)
{
    ZConfig::Changes changes;
    for (int i = 0; i < recordKeys; ++i) {
        const QString key = QStringLiteral("Key%1").arg(i, 2, 10, QLatin1Char('0'));
        if (i % 3 == 2)
            changes.set(group, key, i);
        else
            changes.set(group, key, QStringLiteral("value number %1 of the record").arg(i));
    }
    return changes;
}

// The file after the first n keys of the record, written one by one.
QByteArray afterKeys(const QByteArray &old, const QString &group, int n)
{
    ZConfigDocument doc(old);
    for (int i = 0; i < n; ++i) {
        const QString key = QStringLiteral("Key%1").arg(i, 2, 10, QLatin1Char('0'));
        doc.setValue(group, key, i % 3 == 2 ? QString::number(i) : QStringLiteral("value number %1 of the record").arg(i));
    }
    return doc.bytes();
}

// Hidden temporaries of the atomic replace, "<dir>/.<name>.tmp-<pid>-<random>".
QStringList temporaries(const QString &dir)
{
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.tmp-[0-9]+-[0-9a-z]+$"));
    QStringList found;
    const QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (pattern.match(name).hasMatch())
            found << name;
    }
    return found;
}

// One write in a child process, optionally under a file-size limit with
// SIGXFSZ ignored, so that write() fails with EFBIG as on a full medium.
struct ChildResult {
    bool normalExit = false;
    QString out;
};
ChildResult runChild(const QStringList &vars, qint64 sizeLimit = -1)
{
    QProcess child;
    if (sizeLimit >= 0) {
        child.setChildProcessModifier([sizeLimit] {
            struct rlimit limit;
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = rlim_t(sizeLimit);
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);
        });
    }
    TestSupport::startThisProgramAgain(child, vars);
    ChildResult r;
    if (!child.waitForFinished(20000)) {
        child.kill();
        child.waitForFinished(3000);
        return r;
    }
    r.normalExit = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    r.out = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    return r;
}

}

class TestZConfigFaults : public QObject {
    Q_OBJECT
public:
    static void initMain();

private slots:
    void init();
    void cleanup();

    void fullMediumKeepsOldFile_data();
    void fullMediumKeepsOldFile();
    void killedWriterLeavesWholeFile();
    void otherWriterBetweenWrites_data();
    void otherWriterBetweenWrites();
    void severalKeysAllOrNothing_data();
    void severalKeysAllOrNothing();

private:
    QTemporaryDir *m_dir = nullptr;
};

// The child's side. "write": one ZConfig write (or, with group "@registry",
// the automatic-start flag through AM_AppRegistry), then "alive" to show the
// process went on. "burst": TST_ZCF_COUNT writes of burstStep; after the first
// it prints "ready" so that the parent kills it only once it is underway.
void TestZConfigFaults::initMain()
{
    const QString file = env("TST_ZCF_FILE");
    TestSupport::playChildRole("TST_ZCF_MODE", {
        {QStringLiteral("write"), [file] {
            bool written;
            if (env("TST_ZCF_GROUP") == QLatin1String("@registry")) {
                AM_AppRegistry registry;
                written = registry.init() == 0 && registry.setAutoStartEnabled(daemonId, true) == 0;
            } else {
                written = ZConfig(file).writeEntry(env("TST_ZCF_GROUP"), env("TST_ZCF_KEY"), env("TST_ZCF_VALUE")).ok();
            }
            std::printf("written=%d\nalive\n", written ? 1 : 0);
            return 0;
        }},
        {QStringLiteral("record"), [file] {
            const bool written = ZConfig(file).writeEntries(recordChanges(env("TST_ZCF_GROUP"))).ok();
            std::printf("written=%d\nalive\n", written ? 1 : 0);
            return 0;
        }},
        {QStringLiteral("burst"), [file] {
            const quint64 seed = env("TST_ZCF_SEED").toULongLong();
            const int count = env("TST_ZCF_COUNT").toInt();
            ZConfig config(file);
            QElapsedTimer timer;
            for (int i = 0; i < count; ++i) {
                const Step s = burstStep(seed, i);
                if (!config.writeEntry(s.group, s.key, s.value)) {
                    std::printf("failed at %d\n", i);
                    return 1;
                }
                if (i == 0) {
                    std::printf("ready\n");
                    std::fflush(stdout);
                    timer.start();
                }
            }
            std::printf("%lld\n", timer.nsecsElapsed());
            return 0;
        }},
    });
}

void TestZConfigFaults::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
}

void TestZConfigFaults::cleanup()
{
    delete m_dir;
    m_dir = nullptr;
}

void TestZConfigFaults::fullMediumKeepsOldFile_data()
{
    QTest::addColumn<bool>("tmpfs");
    QTest::addColumn<QByteArray>("old"); // null: no file yet
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    const QByteArray config = "; by hand\n[CONFIG]\nAutoLock = false\nWallPaper = /p/old.png\n\n[Other]\nx=1\n";
    const QString longer = QStringLiteral("/ezxlocal/download/mystuff/a much longer picture name.png");
    for (bool tmpfs : {false, true}) {
        const char *medium = tmpfs ? "full-tmpfs" : "size-limit";
        QTest::addRow("%s/changed-value", medium) << tmpfs << config << "CONFIG" << "WallPaper" << longer;
        QTest::addRow("%s/shorter-value", medium) << tmpfs << config << "CONFIG" << "AutoLock" << "true";
        QTest::addRow("%s/new-key", medium) << tmpfs << config << "Other" << "y" << "2";
        QTest::addRow("%s/new-group", medium) << tmpfs << config << "New group" << "k" << "v";
        QTest::addRow("%s/no-file-yet", medium) << tmpfs << QByteArray() << "CONFIG" << "AutoLock" << "true";
        QTest::addRow("%s/autostart-flag", medium)
            << tmpfs << QByteArray("[AutoStart]\nEnabled = false\n") << "@registry" << "" << "";
    }
}

// The write in a child process fails and says so, the process goes on, and
// the old file is there byte for byte with no temporary beside it (nor an
// empty file where there was none). Once the medium takes bytes again the
// same write goes through, so it was the medium that refused.
void TestZConfigFaults::fullMediumKeepsOldFile()
{
    QFETCH(bool, tmpfs);
    QFETCH(QByteArray, old);
    QFETCH(QString, group);
    QFETCH(QString, key);
    QFETCH(QString, value);

    QString folder = m_dir->filePath(QStringLiteral("medium"));
    QVERIFY(QDir().mkpath(folder));
    std::optional<TmpfsMount> medium;
    if (tmpfs) {
        medium.emplace(folder, "size=64k,mode=0700");
        if (!medium->isMounted())
            QSKIP(qPrintable(QStringLiteral("cannot mount a small tmpfs here (%1); the size-limit rows still run")
                                 .arg(medium->error())));
    }
    const bool registry = group == QLatin1String("@registry");
    const QString root = folder + QStringLiteral("/root");
    if (registry)
        folder = root + amFolder;
    QVERIFY(QDir().mkpath(folder));
    const QString file = registry ? folder + QStringLiteral("/autostart-") + daemonId.toString(QUuid::WithoutBraces)
                                        + QStringLiteral(".ini")
                                  : folder + QStringLiteral("/config.ini");
    if (!old.isNull())
        QVERIFY(writeFile(file, old));
    const QString filler = m_dir->filePath(QStringLiteral("medium/filler"));
    if (tmpfs)
        QVERIFY(fillUp(filler));
    const QStringList before = folderEntries(folder);

    const QStringList vars = {QStringLiteral("TST_ZCF_MODE=write"), QStringLiteral("TST_ZCF_FILE=") + file,
                              QStringLiteral("TST_ZCF_GROUP=") + group, QStringLiteral("TST_ZCF_KEY=") + key,
                              QStringLiteral("TST_ZCF_VALUE=") + value, QStringLiteral("EZX_ROOT=") + root};
    // Eight bytes: less than any of these files, so every write is cut short.
    const ChildResult failed = runChild(vars, tmpfs ? -1 : 8);
    QVERIFY2(failed.normalExit, qPrintable(failed.out));
    QCOMPARE(failed.out, QStringLiteral("written=0\nalive"));
    if (old.isNull())
        QVERIFY(!QFileInfo::exists(file));
    else
        QCOMPARE(readFile(file), old);
    QCOMPARE(folderEntries(folder), before);

    if (tmpfs)
        QCOMPARE(::unlink(QFile::encodeName(filler).constData()), 0);
    const ChildResult written = runChild(vars);
    QVERIFY(written.normalExit);
    QCOMPARE(written.out, QStringLiteral("written=1\nalive"));
    if (registry) {
        qputenv("EZX_ROOT", QFile::encodeName(root));
        bool on = false;
        AM_AppRegistry().isAutoStartEnabled(daemonId, on);
        qunsetenv("EZX_ROOT");
        QVERIFY(on);
    } else {
        QCOMPARE(ZConfig(file).readEntry(group, key), value);
    }
    QCOMPARE(temporaries(folder), QStringList());
}

// Writers killed with SIGKILL at random moments of a burst of writes. After
// each kill the file is exactly one of the versions the burst passes through
// (never torn, empty or a mix of old and new), and the next writer (a fresh process) writes it at once. The
// temporaries of killed writers do not pile up: each write clears those whose
// process is gone.
void TestZConfigFaults::killedWriterLeavesWholeFile()
{
    quint64 master = env("TST_ZCF_SEED").toULongLong();
    if (master == 0)
        master = QRandomGenerator::global()->generate64() | 1;
    const int rounds = qEnvironmentVariableIsSet("TST_ZCF_ROUNDS") ? env("TST_ZCF_ROUNDS").toInt() : 120;
    const int count = 40;
    qInfo("killed-writer seed %llu (TST_ZCF_SEED=%llu replays it), %d rounds", master, master, rounds);
    QRandomGenerator rng(quint32(master) ^ quint32(master >> 32));

    // A kill does not reach below the page cache, so the medium makes no
    // difference to what survives; memory makes the many fsyncs cheap.
    QTemporaryDir shm(QStringLiteral("/dev/shm/tst_zconfigfaults-XXXXXX"));
    const QString base = shm.isValid() ? shm.path() : m_dir->path();
    const QString folder = base + QStringLiteral("/killed");
    const QString scratch = base + QStringLiteral("/scratch");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(scratch));
    const QString file = folder + QStringLiteral("/config.ini");
    const QString scratchFile = scratch + QStringLiteral("/config.ini");
    QVERIFY(writeFile(file, "; kept by hand\r\n[G0]\r\nk0 = start\r\n\r\n# tail comment\r\n"));

    const auto startBurst = [&](QProcess &child, quint64 seed) {
        TestSupport::startThisProgramAgain(child, {QStringLiteral("TST_ZCF_MODE=burst"), QStringLiteral("TST_ZCF_FILE=") + file,
                                                   QStringLiteral("TST_ZCF_SEED=") + QString::number(seed),
                                                   QStringLiteral("TST_ZCF_COUNT=") + QString::number(count)});
        // "ready" comes after the first write: the fresh process could write.
        while (!child.canReadLine() && child.waitForReadyRead(10000)) {
        }
        return child.readLine().trimmed() == "ready";
    };

    // How long a whole burst takes, so that the kills fall across it.
    qint64 burstNs = 0;
    {
        QProcess child;
        QVERIFY(startBurst(child, 1));
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitCode(), 0);
        burstNs = qMax(child.readAllStandardOutput().trimmed().toLongLong(), qint64(100000));
    }

    int kills = 0, finishedFirst = 0, midBurst = 0, leftAfterKill = 0, maxLeft = 0;
    qint64 window = burstNs;
    QSet<QByteArray> distinct;
    for (int round = 0; round < rounds; ++round) {
        const quint64 seed = (master + quint64(round)) * 6364136223846793005ull + 1;
        // The versions this burst can leave: the file after each of its writes.
        QByteArray start = readFile(file);
        QVERIFY(writeFile(scratchFile, start));
        QList<QByteArray> versions;
        ZConfig sim(scratchFile);
        for (int i = 0; i < count; ++i) {
            const Step s = burstStep(seed, i);
            QVERIFY(sim.writeEntry(s.group, s.key, s.value));
            versions << readFile(scratchFile);
        }

        QProcess child;
        QVERIFY2(startBurst(child, seed), qPrintable(QStringLiteral("round %1: the next writer failed").arg(round)));
        // The fresh writer's first write cleared what killed writers left;
        // only its own next temporary may be there already.
        const QString own = QStringLiteral(".tmp-%1-").arg(child.processId());
        const QStringList stale = temporaries(folder).filter(QRegularExpression(QStringLiteral("^(?!.*") + QRegularExpression::escape(own) + QStringLiteral(")")));
        QVERIFY2(stale.isEmpty(), qPrintable(QStringLiteral("round %1: left by killed writers: %2").arg(round).arg(stale.join(QLatin1Char(' ')))));
        const qint64 delay = qint64(rng.bounded(quint32(qMax(window / 1000 * 11 / 10, qint64(1)))));
        QThread::usleep(ulong(delay));
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        // A loaded machine runs one burst slower than another: the window
        // the kills fall in shrinks when a writer got through first and
        // grows back when one was killed, so most kills land mid-burst.
        if (child.exitStatus() == QProcess::CrashExit) {
            ++kills;
            window = qMin(window * 21 / 20, 2 * burstNs);
        } else {
            ++finishedFirst;
            window = qMax(window * 3 / 4, qint64(1000));
        }

        const QByteArray now = readFile(file);
        const int index = versions.indexOf(now);
        QVERIFY2(index >= 0, qPrintable(QStringLiteral("round %1 (seed %2): a file that no write made, %3 bytes")
                                            .arg(round)
                                            .arg(seed)
                                            .arg(now.size())));
        if (index > 0 && index < count - 1)
            ++midBurst;
        distinct.insert(now);
        const int left = int(temporaries(folder).size());
        leftAfterKill += left;
        maxLeft = qMax(maxLeft, left);
    }

    // A last fresh writer succeeds and leaves nothing beside the file.
    const ChildResult last =
        runChild({QStringLiteral("TST_ZCF_MODE=write"), QStringLiteral("TST_ZCF_FILE=") + file,
                  QStringLiteral("TST_ZCF_GROUP=G0"), QStringLiteral("TST_ZCF_KEY=k0"), QStringLiteral("TST_ZCF_VALUE=end")});
    QCOMPARE(last.out, QStringLiteral("written=1\nalive"));
    QCOMPARE(ZConfig(file).readEntry(QStringLiteral("G0"), QStringLiteral("k0")), QStringLiteral("end"));
    QVERIFY(readFile(file).startsWith("; kept by hand\r\n[G0]\r\n"));
    QVERIFY(readFile(file).contains("\r\n# tail comment\r\n"));
    QCOMPARE(temporaries(folder), QStringList());
    qInfo("killed-writer: %d rounds, %d writers killed (%d had finished first), %d survivors from mid-burst, "
          "%d distinct files, all whole; %d temporaries found right after kills (at most %d at once), "
          "none left after the next write; burst of %d writes takes %lld us",
          rounds, kills, finishedFirst, midBurst, int(distinct.size()), leftAfterKill, maxLeft, count,
          burstNs / 1000);
    QVERIFY(kills > rounds / 4);
}

void TestZConfigFaults::otherWriterBetweenWrites_data()
{
    QTest::addColumn<QString>("other"); // how process B changes the file
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray head = "; settings by hand\n[CONFIG]\nAutoLock = false\nLanguage = en\nWallPaper = /p.png\n\n"
                            "; skins\n[Skin]\nName = x\n";
    for (bool link : {false, true}) {
        const char *target = link ? "link" : "file";
        QTest::addRow("zconfig-process/%s", target)
            << "zconfig" << link << head + "\n[Daemon]\nPid = 42\nSeen = yes\n";
        QTest::addRow("appended-by-hand/%s", target)
            << "append" << link << head + "# by B\n[Daemon]\nPid=42\nSeen = yes\n";
        QTest::addRow("rewritten-by-editor/%s", target)
            << "editor" << link << head + "\n; by B\n[Daemon]\nPid = 42\nSeen = yes\n; end of B\n";
    }
}

// Process A (this one, holding one ZConfig as the settings window does)
// writes a key; process B adds a group of its own; A writes two more keys,
// one into B's group. Nothing of B's, of the comments or of A's is lost, and a
// target that is a symbolic link stays a link to the updated file.
void TestZConfigFaults::otherWriterBetweenWrites()
{
    QFETCH(QString, other);
    QFETCH(bool, throughLink);
    QFETCH(QByteArray, expected);

    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("real"))));
    const QString real = m_dir->filePath(QStringLiteral("real/config.ini"));
    const QString path = throughLink ? m_dir->filePath(QStringLiteral("config.ini")) : real;
    QVERIFY(writeFile(real, "; settings by hand\n[CONFIG]\nAutoLock = false\n\n; skins\n[Skin]\nName = x\n"));
    if (throughLink)
        QCOMPARE(::symlink("real/config.ini", QFile::encodeName(path).constData()), 0);

    ZConfig a(path, true);
    QVERIFY(a.writeEntry(QStringLiteral("CONFIG"), QStringLiteral("Language"), QStringLiteral("en")));

    if (other == QLatin1String("zconfig")) {
        const ChildResult b =
            runChild({QStringLiteral("TST_ZCF_MODE=write"), QStringLiteral("TST_ZCF_FILE=") + path,
                      QStringLiteral("TST_ZCF_GROUP=Daemon"), QStringLiteral("TST_ZCF_KEY=Pid"), QStringLiteral("TST_ZCF_VALUE=42")});
        QCOMPARE(b.out, QStringLiteral("written=1\nalive"));
    } else {
        // The shell appends through the link; an editor saves the file it
        // points to by writing a copy and renaming it over.
        const QString script = other == QLatin1String("append")
            ? QStringLiteral("printf '# by B\\n[Daemon]\\nPid=42\\n' >> \"$1\"")
            : QStringLiteral("{ cat \"$1\"; printf '\\n; by B\\n[Daemon]\\nPid = 42\\n; end of B\\n'; } > \"$1.new\" "
                             "&& mv \"$1.new\" \"$1\"");
        QCOMPARE(QProcess::execute(QStringLiteral("/bin/sh"),
                                   {QStringLiteral("-c"), script, QStringLiteral("sh"),
                                    other == QLatin1String("append") ? path : real}),
                 0);
    }

    QCOMPARE(a.readEntry(QStringLiteral("Daemon"), QStringLiteral("Pid")), QStringLiteral("42"));
    QVERIFY(a.writeEntry(QStringLiteral("CONFIG"), QStringLiteral("WallPaper"), QStringLiteral("/p.png")));
    QVERIFY(a.writeEntry(QStringLiteral("Daemon"), QStringLiteral("Seen"), QStringLiteral("yes")));
    QCOMPARE(readFile(real), expected);
    if (throughLink) {
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(QFileInfo(path).symLinkTarget(), QFileInfo(real).absoluteFilePath());
        QCOMPARE(folderEntries(m_dir->path()), QStringList({"config.ini", "real"}));
    }
    QCOMPARE(folderEntries(m_dir->filePath(QStringLiteral("real"))), QStringList({"config.ini"}));
}

void TestZConfigFaults::severalKeysAllOrNothing_data()
{
    QTest::addColumn<bool>("tmpfs");
    QTest::addColumn<int>("fits"); // keys one by one would get this far before the medium refuses
    for (bool tmpfs : {false, true}) {
        for (int fits : {1, recordKeys / 2, recordKeys - 1})
            QTest::addRow("%s/room-for-%d-of-%d", tmpfs ? "nearly-full-tmpfs" : "size-limit", fits, recordKeys)
                << tmpfs << fits;
    }
}

// A record of eighteen keys on a medium with room for only some of them (one
// by one, the first `fits` would have gone in): the change fails as a whole
// and the old file is there byte for byte, with nothing beside it. With room
// again the record goes in whole, after the other groups.
void TestZConfigFaults::severalKeysAllOrNothing()
{
    QFETCH(bool, tmpfs);
    QFETCH(int, fits);
    const QString folder = m_dir->filePath(QStringLiteral("medium"));
    QVERIFY(QDir().mkpath(folder));
    std::optional<TmpfsMount> medium;
    if (tmpfs) {
        medium.emplace(folder, "size=64k,mode=0700");
        if (!medium->isMounted())
            QSKIP(qPrintable(QStringLiteral("cannot mount a small tmpfs here (%1); the size-limit rows still run")
                                 .arg(medium->error())));
    }
    const QString file = folder + QStringLiteral("/InstalledDB");
    const QString group = QStringLiteral("6b3f1c2a-8d4e-4f5a-9b7c-0e1d2f3a4b5c");
    QByteArray old = "; registry\n[11111111-2222-4333-8444-555555555555]\nName = Other Program\n";
    qint64 limit = -1;
    if (tmpfs) {
        // tmpfs counts whole pages: pad the old file so that the page it
        // fills ends after key `fits`, and leave exactly one page free.
        const int page = 4096;
        const int pad = page - int(afterKeys(old, group, fits).size()) - 1;
        QVERIFY(pad > 20);
        old += "; " + QByteArray(pad - 3, 'p') + '\n';
        QVERIFY(afterKeys(old, group, fits).size() <= page && afterKeys(old, group, fits + 1).size() > page);
    } else {
        limit = afterKeys(old, group, fits).size();
    }
    QVERIFY(writeFile(file, old));
    const QString filler = m_dir->filePath(QStringLiteral("medium/filler"));
    if (tmpfs) {
        QVERIFY(fillUp(filler));
        const qint64 pages = (QFileInfo(filler).size() + 4095) / 4096;
        QVERIFY(QFile::resize(filler, (pages - 1) * 4096));
    }
    const QStringList before = folderEntries(folder);

    const QStringList vars = {QStringLiteral("TST_ZCF_MODE=record"), QStringLiteral("TST_ZCF_FILE=") + file,
                              QStringLiteral("TST_ZCF_GROUP=") + group};
    const ChildResult failed = runChild(vars, limit);
    QVERIFY2(failed.normalExit, qPrintable(failed.out));
    QCOMPARE(failed.out, QStringLiteral("written=0\nalive"));
    QCOMPARE(readFile(file), old);
    QCOMPARE(folderEntries(folder), before);

    if (tmpfs)
        QVERIFY(QFile::remove(filler));
    const ChildResult written = runChild(vars);
    QCOMPARE(written.out, QStringLiteral("written=1\nalive"));
    QCOMPARE(readFile(file), afterKeys(old, group, recordKeys));
    QCOMPARE(ZConfig(file).keyList(group).size(), recordKeys);
    QCOMPARE(temporaries(folder), QStringList());
}

QTEST_GUILESS_MAIN(TestZConfigFaults)
#include "tst_zconfigfaults.moc"
