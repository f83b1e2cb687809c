#include "earlyfolderread.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <mutex>
#include <thread>

// The first folder's reading, begun before the window exists, and the one
// more task the program leaves to its thread. The reading is once per
// process, so one test walks it from start to stop.
class TestEarlyFolderRead : public QObject {
    Q_OBJECT
private slots:
    void readingThenTheTaskLeftToIt();
};

namespace {

// What ran where, in the order it ran.
struct Log {
    struct Entry {
        QString what;
        std::thread::id thread;
    };
    void add(const QString &what)
    {
        std::lock_guard<std::mutex> hold(lock);
        entries.push_back({what, std::this_thread::get_id()});
    }
    int indexOf(const QString &what)
    {
        std::lock_guard<std::mutex> hold(lock);
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].what == what)
                return int(i);
        }
        return -1;
    }
    Entry at(int i)
    {
        std::lock_guard<std::mutex> hold(lock);
        return entries.at(size_t(i));
    }
    std::mutex lock;
    std::vector<Entry> entries;
};

}

// The task runs once, on the reading's thread and not the caller's, after
// what ran meanwhile; a second task is refused; the listing is handed over
// whole; and once stopped, the reading takes no task.
void TestEarlyFolderRead::readingThenTheTaskLeftToIt()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *name : {"b.txt", "a.txt", "c.txt"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString folder = FolderListing::resolvedPath(dir.path());
    Log log;
    EarlyFolderRead::start(folder, QString(), FolderListing::FoldersAndFiles, [&log] { log.add("meanwhile"); });
    QVERIFY(EarlyFolderRead::runAfter([&log] { log.add("task"); }));
    QVERIFY(!EarlyFolderRead::runAfter([&log] { log.add("second task"); }));

    QStringList files;
    std::mutex filesLock;
    QVERIFY(EarlyFolderRead::handOver(folder, QString(), FolderListing::FoldersAndFiles,
                                      [&](FolderListing::CompactListing listing) {
                                          std::lock_guard<std::mutex> hold(filesLock);
                                          for (const ZTextSpan &span : listing.files)
                                              files << listing.names.mid(span.offset, span.length);
                                          log.add("delivered");
                                      }));
    QTRY_VERIFY(log.indexOf("task") >= 0 && log.indexOf("delivered") >= 0);
    EarlyFolderRead::stop();

    const int meanwhile = log.indexOf("meanwhile");
    const int task = log.indexOf("task");
    QVERIFY(meanwhile >= 0);
    QVERIFY(meanwhile < task);
    QVERIFY(log.at(task).thread == log.at(meanwhile).thread);
    QVERIFY(log.at(task).thread != std::this_thread::get_id());
    QCOMPARE(log.indexOf("second task"), -1);
    QCOMPARE(log.entries.size(), size_t(3));
    {
        std::lock_guard<std::mutex> hold(filesLock);
        QCOMPARE(files, QStringList({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
    }

    QVERIFY(!EarlyFolderRead::runAfter([&log] { log.add("after stop"); }));
    QCOMPARE(log.indexOf("after stop"), -1);
}

QTEST_GUILESS_MAIN(TestEarlyFolderRead)

#include "tst_earlyfolderread.moc"
