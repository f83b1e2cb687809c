#include "zconfig.h"
#include "testsupport.h"
#include "tmpfsmount.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// How ZConfig replaces its file: whole or not at all, through links, with a
// full disk, and never for a user who may not read or replace it.

namespace {

using TestSupport::folderEntries;
using TestSupport::readFile;
using TestSupport::writeFile;


}

class TstZConfigWrite : public QObject {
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

private:
    QTemporaryDir *m_dir = nullptr;
    QString m_file;
};

void TstZConfigWrite::initMain()
{
    const QByteArray target = qgetenv("TST_ZCONFIG_CHILD_FILE");
    if (target.isEmpty())
        return;
    ZConfig config(QString::fromLocal8Bit(target));
    const QString before = config.readEntry(QStringLiteral("CONFIG"), QStringLiteral("Key"), QStringLiteral("<default>"));
    const bool written = config.writeEntry(QStringLiteral("CONFIG"), QStringLiteral("Key"), QStringLiteral("new"));
    std::printf("read=%s written=%d\n", before.toUtf8().constData(), written ? 1 : 0);
    std::fflush(stdout);
    std::_Exit(0);
}

void TstZConfigWrite::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    qputenv("EZX_ROOT", QFile::encodeName(m_dir->path()));
    m_file = m_dir->filePath(QStringLiteral("config.ini"));
}

void TstZConfigWrite::cleanup()
{
    delete m_dir;
    m_dir = nullptr;
    qunsetenv("EZX_ROOT");
}

// A write makes a new file and renames it over the old one (a reader holding
// the old one keeps it whole), keeps the permissions, leaves no temporary, and
// does not touch the file at all when nothing changes.
void TstZConfigWrite::replacesTheFileWhole()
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

void TstZConfigWrite::writesThroughSymbolicLinks()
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

void TstZConfigWrite::fullDiskLeavesOldFile()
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

void TstZConfigWrite::unprivilegedWriteFails_data()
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
void TstZConfigWrite::unprivilegedWriteFails()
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
        const bool written = config.writeEntry(QStringLiteral("CONFIG"), QStringLiteral("Key"), QStringLiteral("new"));
        output = QStringLiteral("read=%1 written=%2").arg(read).arg(written ? 1 : 0);
    }
    QCOMPARE(output, QStringLiteral("read=%1 written=0").arg(expectedRead));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ::chmod(QFile::encodeName(file).constData(), 0644);
    QCOMPARE(readFile(file), old);
    QCOMPARE(folderEntries(folder), QStringList({"config.ini"}));
}

QTEST_MAIN(TstZConfigWrite)
#include "tst_zconfigwrite.moc"
