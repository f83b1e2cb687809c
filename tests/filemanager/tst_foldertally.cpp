// The count of a folder's entries and bytes behind the Details notice, on
// folders that are odd or change while it runs.
#include "foldertally.h"

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <sys/stat.h>

namespace {

FolderTally::Count countOf(const QString &folder)
{
    FolderTally tally(QFile::encodeName(folder));
    FolderTally::Count count;
    TestSupport::waitFor([&] { return (count = tally.count()).done; }, 20000);
    return count;
}

}

class TestFolderTally : public QObject {
    Q_OBJECT
private slots:
    void missingFolder();
    void specialFilesAreNotOpened();
    void entriesChangingMeanwhile();
};

void TestFolderTally::missingFolder()
{
    QTemporaryDir dir;
    const FolderTally::Count count = countOf(dir.path() + "/none");
    QVERIFY(count.done);
    QVERIFY(count.partial);
    QCOMPARE(count.entries, 0);
    QCOMPARE(count.bytes, 0);
}

// A pipe opened for reading would wait for a writer for ever: it is counted
// as an entry and never opened, and neither is a link to one.
void TestFolderTally::specialFilesAreNotOpened()
{
    QTemporaryDir dir;
    QVERIFY(::mkfifo(QFile::encodeName(dir.path() + "/pipe").constData(), 0600) == 0);
    QVERIFY(QFile::link(dir.path() + "/pipe", dir.path() + "/to-pipe"));
    QVERIFY(TestSupport::writeFile(dir.path() + "/sub/file", "12345"));
    const FolderTally::Count count = countOf(dir.path());
    QVERIFY(count.done);
    QVERIFY(!count.partial);
    QCOMPARE(count.entries, 4);
    QCOMPARE(count.bytes, 5);
}

// Entries removed and made while the count runs: it ends, and counts no more
// than were ever there.
void TestFolderTally::entriesChangingMeanwhile()
{
    QTemporaryDir dir;
    const int files = 3000;
    for (int i = 0; i < files; ++i)
        QVERIFY(TestSupport::writeFile(dir.path() + QString("/d%1/f%2").arg(i % 30).arg(i), "x"));
    std::atomic_bool stop{false};
    std::thread changer([&] {
        for (int i = 0; i < files && !stop; ++i) {
            QFile::remove(dir.path() + QString("/d%1/f%2").arg(i % 30).arg(i));
            if (i % 3 == 0)
                QDir().rmdir(dir.path() + QString("/d%1").arg(i % 30));
        }
    });
    const FolderTally::Count count = countOf(dir.path());
    stop = true;
    changer.join();
    QVERIFY(count.done);
    QVERIFY(count.entries >= 0);
    QVERIFY(count.entries <= files + 30);
    QVERIFY(count.bytes <= files);
}

QTEST_GUILESS_MAIN(TestFolderTally)
#include "tst_foldertally.moc"
