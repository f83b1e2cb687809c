#include "zconfig.h"
#include "testsupport.h"
#include "tmpfsmount.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// How ZConfig replaces its file: whole or not at all, through links, with a
// full disk, and never for a user who may not read or replace it.

namespace {

using TestSupport::folderEntries;
using TestSupport::readFile;
using TestSupport::writeFile;

QStringList debugLines;

void collectDebug(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg)
        debugLines << message;
}

using TestSupport::kindOf;

}

class TestZConfigWrite : public QObject {
    Q_OBJECT
public:
    // The unprivileged-write test runs this executable again as another user;
    // that child only tries one read and one write and reports them.
    static void initMain();

private slots:
    void init();
    void cleanup();

    void replacesTheFileWhole();
    void writesThroughSymbolicLinks();
    void fullDiskLeavesOldFile();
    void unprivilegedWriteFails_data();
    void unprivilegedWriteFails();
    void oddFilesReadAsMissing_data();
    void oddFilesReadAsMissing();
    void readOnlyFileIsKept();

private:
    QTemporaryDir *m_dir = nullptr;
    QString m_file;
};

void TestZConfigWrite::initMain()
{
    const QByteArray target = qgetenv("TST_ZCONFIG_CHILD_FILE");
    if (target.isEmpty())
        return;
    ZConfig config(QString::fromLocal8Bit(target));
    const QString before = config.readEntry(QStringLiteral("CONFIG"), QStringLiteral("Key"), QStringLiteral("<default>"));
    const bool written = config.writeEntry(QStringLiteral("CONFIG"), QStringLiteral("Key"), QStringLiteral("new")).ok();
    std::printf("read=%s written=%d\n", before.toUtf8().constData(), written ? 1 : 0);
    std::fflush(stdout);
    std::_Exit(0);
}

void TestZConfigWrite::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    qputenv("EZX_ROOT", QFile::encodeName(m_dir->path()));
    m_file = m_dir->filePath(QStringLiteral("config.ini"));
}

void TestZConfigWrite::cleanup()
{
    delete m_dir;
    m_dir = nullptr;
    qunsetenv("EZX_ROOT");
}

// A write makes a new file and renames it over the old one (a reader holding
// the old one keeps it whole), keeps the permissions, leaves no temporary, and
// does not touch the file at all when nothing changes.
void TestZConfigWrite::replacesTheFileWhole()
{
    QVERIFY(writeFile(m_file, "[G]\nk = old\n"));
    QVERIFY(QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QFile reader(m_file);
    QVERIFY(reader.open(QIODevice::ReadOnly));
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(m_file).constData(), &before), 0);

    QVERIFY(ZConfig(m_file).writeEntry(QStringLiteral("G"), QStringLiteral("k"), QStringLiteral("new")));
    struct stat after;
    QCOMPARE(::stat(QFile::encodeName(m_file).constData(), &after), 0);
    QVERIFY(after.st_ino != before.st_ino);
    QCOMPARE(after.st_mode & 07777, mode_t(0640));
    QCOMPARE(reader.readAll(), QByteArray("[G]\nk = old\n"));
    QCOMPARE(readFile(m_file), QByteArray("[G]\nk = new\n"));
    QCOMPARE(folderEntries(m_dir->path()), QStringList({"config.ini"}));

    QVERIFY(ZConfig(m_file).writeEntry(QStringLiteral("G"), QStringLiteral("k"), QStringLiteral("new")));
    struct stat unchanged;
    QCOMPARE(::stat(QFile::encodeName(m_file).constData(), &unchanged), 0);
    QCOMPARE(unchanged.st_ino, after.st_ino);
}

void TestZConfigWrite::writesThroughSymbolicLinks()
{
    QDir dir(m_dir->path());
    QVERIFY(dir.mkdir(QStringLiteral("real")));
    const QString real = dir.filePath(QStringLiteral("real/config.ini"));
    const QString link = dir.filePath(QStringLiteral("link.ini"));
    QVERIFY(writeFile(real, "[G]\nk = old\n"));
    QCOMPARE(::symlink("real/config.ini", QFile::encodeName(link).constData()), 0);

    ZConfig config(link);
    QCOMPARE(config.readEntry(QStringLiteral("G"), QStringLiteral("k")), QStringLiteral("old"));
    QVERIFY(config.writeEntry(QStringLiteral("G"), QStringLiteral("k"), QStringLiteral("new")));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readFile(real), QByteArray("[G]\nk = new\n"));
    QCOMPARE(folderEntries(dir.path()), QStringList({"link.ini", "real"}));
    QCOMPARE(folderEntries(dir.filePath(QStringLiteral("real"))), QStringList({"config.ini"}));

    // A link to a file not there yet: the file is made where the link points.
    const QString dangling = dir.filePath(QStringLiteral("dangling.ini"));
    QCOMPARE(::symlink("real/later.ini", QFile::encodeName(dangling).constData()), 0);
    QVERIFY(ZConfig(dangling).writeEntry(QStringLiteral("G"), QStringLiteral("k"), QStringLiteral("v")));
    QVERIFY(QFileInfo(dangling).isSymLink());
    QCOMPARE(readFile(dir.filePath(QStringLiteral("real/later.ini"))), QByteArray("[G]\nk = v\n"));

    // Links in a loop name no file.
    const QString loop = dir.filePath(QStringLiteral("loop.ini"));
    QCOMPARE(::symlink("loop.ini", QFile::encodeName(loop).constData()), 0);
    QVERIFY(!ZConfig(loop).writeEntry(QStringLiteral("G"), QStringLiteral("k"), QStringLiteral("v")));
    QCOMPARE(ZConfig(loop).readEntry(QStringLiteral("G"), QStringLiteral("k"), QStringLiteral("def")), QStringLiteral("def"));
}

void TestZConfigWrite::fullDiskLeavesOldFile()
{
    const QString mountPoint = m_dir->filePath(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(mountPoint));
    const TestSupport::TmpfsMount medium(mountPoint, "size=64k,mode=0700");
    if (!medium.isMounted())
        QSKIP(qPrintable(QStringLiteral("cannot mount a small file system here: %1").arg(medium.error())));

    const QString file = mountPoint + QStringLiteral("/config.ini");
    ZConfig config(file);
    QVERIFY(config.writeEntry(QStringLiteral("G"), QStringLiteral("padding"), QString(6000, QLatin1Char('p'))));
    QVERIFY(config.writeEntry(QStringLiteral("G"), QStringLiteral("k"), QStringLiteral("old")));
    const QByteArray old = readFile(file);

    const QString filler = mountPoint + QStringLiteral("/filler");
    QVERIFY(TestSupport::fillUp(filler));

    QVERIFY(!config.writeEntry(QStringLiteral("G"), QStringLiteral("k"), QStringLiteral("new")));
    QCOMPARE(readFile(file), old);
    QCOMPARE(config.readEntry(QStringLiteral("G"), QStringLiteral("k")), QStringLiteral("old"));
    QCOMPARE(folderEntries(mountPoint), QStringList({"config.ini", "filler"}));

    // With room again the same write goes through: it was the disk.
    QVERIFY(QFile::remove(filler));
    QVERIFY(config.writeEntry(QStringLiteral("G"), QStringLiteral("k"), QStringLiteral("new")));
    QCOMPARE(config.readEntry(QStringLiteral("G"), QStringLiteral("k")), QStringLiteral("new"));
}

void TestZConfigWrite::unprivilegedWriteFails_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("ownFolderMode"); // the same closure when not running as root
    QTest::addColumn<int>("ownFileMode");
    QTest::addColumn<QString>("expectedRead");
    QTest::newRow("folder-not-writable") << 0755 << 0666 << 0555 << 0666 << "old";
    QTest::newRow("file-not-readable") << 0777 << 0600 << 0777 << 0200 << "<default>";
}

// A user who may not replace the file (its folder is closed to them) or may
// not read it (a rewrite would drop what it holds) gets false, and the file
// stays as it was. CI runs as root, who may do anything, so the write runs in
// a child process as "nobody".
void TestZConfigWrite::unprivilegedWriteFails()
{
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    QFETCH(int, ownFolderMode);
    QFETCH(int, ownFileMode);
    QFETCH(QString, expectedRead);
    const bool root = ::geteuid() == 0;

    const QString folder = m_dir->filePath(QStringLiteral("guarded"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/config.ini");
    const QByteArray old = "; owned by someone else\n[CONFIG]\nKey = old\nOther = kept\n";
    QVERIFY(writeFile(file, old));
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(root ? fileMode : ownFileMode)), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(root ? folderMode : ownFolderMode)), 0);

    QString output;
    if (root) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TST_ZCONFIG_CHILD_FILE"), file);
        child.setProcessEnvironment(env);
        child.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath()});
        if (!child.waitForStarted(5000))
            QSKIP("setpriv is not available");
        QVERIFY(child.waitForFinished(20000));
        output = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        if (child.exitCode() != 0 || output.isEmpty())
            QSKIP(qPrintable(QStringLiteral("cannot run the test as nobody: %1")
                                 .arg(QString::fromUtf8(child.readAllStandardError()))));
    } else {
        const bool closed = (ownFileMode & 0400) == 0 ? ::access(QFile::encodeName(file).constData(), R_OK) != 0
                                                      : ::access(QFile::encodeName(folder).constData(), W_OK) != 0;
        if (!closed)
            QSKIP("this user may go through the closed folder or file anyway");
        ZConfig config(file);
        const QString read = config.readEntry(QStringLiteral("CONFIG"), QStringLiteral("Key"), QStringLiteral("<default>"));
        const bool written = config.writeEntry(QStringLiteral("CONFIG"), QStringLiteral("Key"), QStringLiteral("new")).ok();
        output = QStringLiteral("read=%1 written=%2").arg(read).arg(written ? 1 : 0);
    }
    QCOMPARE(output, QStringLiteral("read=%1 written=0").arg(expectedRead));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ::chmod(QFile::encodeName(file).constData(), 0644);
    QCOMPARE(readFile(file), old);
    QCOMPARE(folderEntries(folder), QStringList({"config.ini"}));
}

void TestZConfigWrite::oddFilesReadAsMissing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // the debug line's reason; empty: none, the file is read
    QTest::newRow("fifo") << "fifo" << "not a regular file";
    QTest::newRow("socket") << "socket" << "not a regular file";
    QTest::newRow("link-to-dev-zero") << "/dev/zero" << "not a regular file";
    QTest::newRow("link-to-dev-null") << "/dev/null" << "not a regular file";
    QTest::newRow("folder") << "folder" << "not a regular file";
    QTest::newRow("link-to-fifo") << "link-to-fifo" << "not a regular file";
    QTest::newRow("50-MB-file") << "large" << "larger than the 4 MiB a file of this kind may hold";
    QTest::newRow("nul-bytes") << "nul" << "";
    QTest::newRow("random-bytes") << "random" << "";
}

// Whatever the name stands for, reads come back at once with the defaults
// and one debug line names the file; a write is refused and leaves the name
// as it was. A regular file of NUL or random bytes is read (it holds no key)
// and written like any other.
void TestZConfigWrite::oddFilesReadAsMissing()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QByteArray name = QFile::encodeName(m_file);
    QByteArray bytes;
    if (kind == QLatin1String("fifo") || kind == QLatin1String("link-to-fifo")) {
        const QString fifo = kind == QLatin1String("fifo") ? m_file : m_dir->filePath(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        if (fifo != m_file)
            QVERIFY(QFile::link(fifo, m_file));
    } else if (kind == QLatin1String("socket")) {
        const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(sock >= 0);
        struct sockaddr_un address {};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(name.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int bound = ::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::close(sock);
        QCOMPARE(bound, 0);
    } else if (kind.startsWith(QLatin1Char('/'))) {
        QVERIFY(QFile::link(kind, m_file));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(m_file));
    } else if (kind == QLatin1String("large")) {
        // A real file of 50 MB; sparse, so it costs no disk.
        QVERIFY(writeFile(m_file, "[CONFIG]\nKey = stored\n"));
        QVERIFY(QFile::resize(m_file, 50 * 1024 * 1024));
    } else {
        bytes = kind == QLatin1String("nul") ? QByteArray(100000, '\0') : QByteArray();
        if (bytes.isEmpty()) {
            for (int i = 0; i < 100000; ++i)
                bytes += char(QRandomGenerator::global()->bounded(256));
            bytes.replace('\n', ' ');
        }
        QVERIFY(writeFile(m_file, bytes));
    }
    const QString before = kindOf(m_file);
    const qint64 sizeBefore = QFileInfo(m_file).size();

    debugLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectDebug);
    QElapsedTimer timer;
    timer.start();
    ZConfig config(m_file);
    const QString read = config.readEntry(QStringLiteral("CONFIG"), QStringLiteral("Key"), QStringLiteral("<default>"));
    const bool flag = config.readBoolEntry(QStringLiteral("CONFIG"), QStringLiteral("Flag"), true);
    const QStringList groups = config.groupList();
    const bool written = config.writeEntry(QStringLiteral("CONFIG"), QStringLiteral("Key"), QStringLiteral("new")).ok();
    qInstallMessageHandler(previous);
    // A FIFO or a device that blocked would stand here for good; the bound is
    // loose, since the sanitized build reads and writes the ordinary files slowly.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));

    QCOMPARE(read, QStringLiteral("<default>"));
    QVERIFY(flag);
    if (reason.isEmpty()) {
        // NUL bytes make one line that says nothing: the read names its place.
        const QStringList skipped{m_file + QStringLiteral(":1: neither a group line, a key nor a comment, skipped")};
        QCOMPARE(debugLines, kind == QLatin1String("nul") ? skipped : QStringList());
        QVERIFY(written);
        QVERIFY(readFile(m_file).startsWith(bytes));
        QVERIFY(readFile(m_file).endsWith("\n[CONFIG]\nKey = new\n"));
        QCOMPARE(config.readEntry(QStringLiteral("CONFIG"), QStringLiteral("Key")), QStringLiteral("new"));
        return;
    }
    QVERIFY(groups.isEmpty());
    QCOMPARE(debugLines, QStringList{QStringLiteral("%1: %2, taken as missing").arg(m_file, reason)});
    QVERIFY(!written);
    QCOMPARE(kindOf(m_file), before);
    QCOMPARE(QFileInfo(m_file).size(), sizeBefore);
    if (kind == QLatin1String("large"))
        QVERIFY(readFile(m_file).startsWith("[CONFIG]\nKey = stored\n"));
    QCOMPARE(folderEntries(m_dir->path()).filter(QStringLiteral(".tmp-")), QStringList());
}

// A file without write permission (mode 0444) is not replaced although its
// folder would let it be: the write says false and the file keeps its bytes
// and its mode. The same for root, who could write anything: the mode is the
// owner's word that the file stays as it is. Once writable, it is written.
void TestZConfigWrite::readOnlyFileIsKept()
{
    const QByteArray old = "[CONFIG]\nAutoLock = false\n";
    QVERIFY(writeFile(m_file, old));
    QCOMPARE(::chmod(QFile::encodeName(m_file).constData(), 0444), 0);
    ZConfig config(m_file);
    QVERIFY(!config.writeEntry(QStringLiteral("CONFIG"), QStringLiteral("AutoLock"), true));
    ZConfig::Changes both;
    both.set(QStringLiteral("CONFIG"), QStringLiteral("AutoLock"), true).set(QStringLiteral("CONFIG"), QStringLiteral("x"), 1);
    QVERIFY(!config.writeEntries(both));
    QCOMPARE(readFile(m_file), old);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(m_file).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0444));
    QCOMPARE(folderEntries(m_dir->path()), QStringList{QStringLiteral("config.ini")});

    QCOMPARE(::chmod(QFile::encodeName(m_file).constData(), 0644), 0);
    QVERIFY(config.writeEntries(both));
    QCOMPARE(readFile(m_file), QByteArray("[CONFIG]\nAutoLock = true\nx = 1\n"));
}

QTEST_MAIN(TestZConfigWrite)
#include "tst_zconfigwrite.moc"
