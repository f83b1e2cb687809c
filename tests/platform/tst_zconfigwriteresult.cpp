/*
 * Provokes ZConfig write failures on real files and compares the reason that comes back with a
 * table. One test body serves the whole table: it prepares the medium, creates what lies at the
 * path, then adds the lock, the mode or the filler, and writes once. That order matters, because a
 * read-only or full medium could no longer take the file under test. Two further tests pin the
 * size limit to the byte and show what counts as success.
 */
#include "atomicfile.h"
#include "testsupport.h"
#include "tmpfsmount.h"
#include "writelock.h"
#include "zconfig.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// Why a ZConfig write failed: the reason it returns, the warning naming the
// file, and the file left as it was, still readable.

using Handset::WriteResult;
using TestSupport::readFile;
using TestSupport::writeFile;

class TestZConfigWriteResult : public QObject {
    Q_OBJECT

private slots:
    void reasonOfFailure_data();
    void reasonOfFailure();
    void sizeLimitHoldsForReaderAndWriter();
    void resultTestsAsBool();
};

void TestZConfigWriteResult::reasonOfFailure_data()
{
    // The name steers the branches of reasonOfFailure(), and the ending "-medium" asks for a
    // mount. A name that no branch knows gets an ordinary writable file, so its write would
    // succeed and the row would fail.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("reason");
    QTest::newRow("busy") << "busy" << int(WriteResult::Busy);
    QTest::newRow("read-only-file") << "read-only-file" << int(WriteResult::ReadOnlyFile);
    QTest::newRow("read-only-medium") << "read-only-medium" << int(WriteResult::ReadOnlyFolder);
    QTest::newRow("full-medium") << "full-medium" << int(WriteResult::MediumFull);
    QTest::newRow("fifo") << "fifo" << int(WriteResult::NotRegularFile);
    QTest::newRow("folder") << "folder" << int(WriteResult::NotRegularFile);
    QTest::newRow("link-loop") << "link-loop" << int(WriteResult::NotRegularFile);
    QTest::newRow("too-large-now") << "too-large-now" << int(WriteResult::TooLarge);
    QTest::newRow("too-large-after") << "too-large-after" << int(WriteResult::TooLarge);
}

void TestZConfigWriteResult::reasonOfFailure()
{
    QFETCH(QString, fault);
    QFETCH(int, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString medium = dir.path() + QStringLiteral("/medium");
    QVERIFY(QDir().mkpath(medium));
    // Declared after dir, so it is destroyed first, before dir removes the folder it was mounted
    // on.
    std::optional<TestSupport::TmpfsMount> mount;
    if (fault.endsWith(QLatin1String("-medium"))) {
        // Mounted before the file is written: a mount over the folder would hide a file made
        // earlier.
        mount.emplace(medium, "size=64k");
        if (!mount->isMounted())
            QSKIP(qPrintable(QStringLiteral("cannot mount a small tmpfs here (%1)").arg(mount->error())));
    }
    const QString path = medium + QStringLiteral("/config.ini");
    QByteArray before = "[CONFIG]\nKey = old\n";
    // The first case ends 20 bytes over the limit: 19 for the two lines, the whole limit in
    // semicolons, and a newline. The second ends one byte under it, 19 + 2 + (limit - 23) + 1, so
    // the old file still reads but the 8192 letters written below push it over.
    if (fault == QLatin1String("too-large-now"))
        before += QByteArray(Handset::MaxReadableFileSize, ';') + '\n';
    else if (fault == QLatin1String("too-large-after"))
        before += "; " + QByteArray(Handset::MaxReadableFileSize - before.size() - 4, 'x') + '\n';

    std::unique_ptr<Handset::WriteLock> otherWriter;
    if (fault == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (fault == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (fault == QLatin1String("link-loop")) {
        // A link that points to itself never resolves to a file.
        QVERIFY(QFile::link(path, path));
    } else {
        QVERIFY(writeFile(path, before));
    }
    if (fault == QLatin1String("busy")) {
        // Held until the test returns, so the write below runs into it.
        otherWriter = std::make_unique<Handset::WriteLock>(path);
        QVERIFY(otherWriter->isLocked());
    } else if (fault == QLatin1String("read-only-file")) {
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
    } else if (fault == QLatin1String("read-only-medium")) {
        QVERIFY(mount->remountReadOnly());
    } else if (fault == QLatin1String("full-medium")) {
        QVERIFY(TestSupport::fillUp(medium + QStringLiteral("/filler")));
    }

    ZConfig config(path);
    const WriteResult expected = WriteResult::Reason(reason);
    // One warning that names the file and says why.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(path + QStringLiteral(": not written: "))
                                                          + QRegularExpression::escape(QLatin1String(expected.text()))));
    // A long value, so that a full medium can't take it in its last block.
    const WriteResult written = config.writeEntry(QStringLiteral("CONFIG"), QStringLiteral("Key"),
                                                  QString(8192, QLatin1Char('n')));
    QCOMPARE(int(written.reason()), reason);
    QVERIFY(!written);
    // These have no bytes to compare, and opening the fifo to read would wait for a writer.
    if (fault == QLatin1String("fifo") || fault == QLatin1String("folder") || fault == QLatin1String("link-loop"))
        return;
    QCOMPARE(readFile(path), before);
    // What the reader takes still reads: a write never makes it unreadable.
    if (fault != QLatin1String("too-large-now"))
        QCOMPARE(config.readEntry(QStringLiteral("CONFIG"), QStringLiteral("Key")), QStringLiteral("old"));
}

// The limit is one number: a file of exactly that size reads and can be
// rewritten to the same size, one byte more is refused.
void TestZConfigWriteResult::sizeLimitHoldsForReaderAndWriter()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/config.ini");
    const QByteArray head = "[CONFIG]\nKey = ab\n; ";
    // head takes 20 bytes and the newline one, so limit - 21 letters bring the file to the limit
    // exactly.
    const QByteArray full = head + QByteArray(Handset::MaxReadableFileSize - head.size() - 1, 'x') + '\n';
    QCOMPARE(full.size(), Handset::MaxReadableFileSize);
    QVERIFY(writeFile(path, full));
    ZConfig config(path);
    QCOMPARE(config.readEntry(QStringLiteral("CONFIG"), QStringLiteral("Key")), QStringLiteral("ab"));
    // Two letters replace two, so the size stays at the limit.
    QVERIFY(config.writeEntry(QStringLiteral("CONFIG"), QStringLiteral("Key"), "cd"));
    QCOMPARE(QFileInfo(path).size(), Handset::MaxReadableFileSize);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not written")));
    // The third letter would make the file limit + 1 bytes long.
    QCOMPARE(config.writeEntry(QStringLiteral("CONFIG"), QStringLiteral("Key"), "cde"), WriteResult(WriteResult::TooLarge));
    QCOMPARE(config.readEntry(QStringLiteral("CONFIG"), QStringLiteral("Key")), QStringLiteral("cd"));
}

void TestZConfigWriteResult::resultTestsAsBool()
{
    QTemporaryDir dir;
    // Nothing creates new.ini beforehand, so the first write has to make the file.
    ZConfig config(dir.path() + QStringLiteral("/new.ini"));
    const WriteResult written = config.writeEntry(QStringLiteral("G"), QStringLiteral("K"), 1);
    QVERIFY(written);
    QVERIFY(written.ok());
    QCOMPARE(written, WriteResult(WriteResult::Written));
    // A write that changes nothing is a success too.
    QVERIFY(config.writeEntry(QStringLiteral("G"), QStringLiteral("K"), 1).ok());
    QVERIFY(config.writeEntries(ZConfig::Changes()).ok());
}

QTEST_GUILESS_MAIN(TestZConfigWriteResult)
#include "tst_zconfigwriteresult.moc"
