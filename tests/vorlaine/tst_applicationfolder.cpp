// The folder the settings program takes as its own: argument 0 cut after its
// last "/", or the executable's folder when argument 0 names no folder. A
// relative folder is made absolute against the working folder, since other
// programs read it from InstalledDB and config.ini. It is worked out at each
// call, from argument 0 as the application object keeps it.

#include "applicationfolder.h"
#include "zapplication.h"

#include <QDir>
#include <QTest>

#include <vector>

class TestApplicationFolder : public QObject {
    Q_OBJECT
public:
    explicit TestApplicationFolder(char **argv) : m_argv(argv) {}

private slots:
    void folderFromArgumentZero_data();
    void folderFromArgumentZero();

private:
    char **m_argv;
};

void TestApplicationFolder::folderFromArgumentZero_data()
{
    QTest::addColumn<QByteArray>("argument0");
    QTest::addColumn<QString>("folder");   // empty: the executable's own folder

    QTest::newRow("absolute") << QByteArray("/a/b/prog") << "/a/b/";
    QTest::newRow("at-the-root") << QByteArray("/prog") << "/";
    QTest::newRow("relative") << QByteArray("./prog") << QDir::currentPath() + "/";
    QTest::newRow("relative-deeper") << QByteArray("apps/vorlaine/Vorlaine")
                                     << QDir::currentPath() + "/apps/vorlaine/";
    QTest::newRow("relative-up") << QByteArray("../prog")
                                 << QDir::cleanPath(QDir::currentPath() + "/..") + "/";
    QTest::newRow("ends-in-slash") << QByteArray("/a/b/") << "/a/b/";
    QTest::newRow("blanks-and-umlauts") << QByteArray("/h\xc3\xa4ndy/my apps/Vorlaine")
                                        << QString::fromUtf8("/h\xc3\xa4ndy/my apps/");
    QTest::newRow("no-slash") << QByteArray("Vorlaine") << QString();
    QTest::newRow("empty") << QByteArray("") << QString();
}

void TestApplicationFolder::folderFromArgumentZero()
{
    QFETCH(QByteArray, argument0);
    QFETCH(QString, folder);
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath() + "/";

    char *const previous = m_argv[0];
    m_argv[0] = argument0.data();
    const QString seen = applicationFolder();
    m_argv[0] = previous;
    QCOMPARE(seen, folder);
}

int main(int argc, char **argv)
{
    // The application object keeps this array, so the test can change
    // argument 0 under it.
    std::vector<char *> args(argv, argv + argc);
    args.push_back(nullptr);
    int appArgc = argc;
    ZApplication app(appArgc, args.data(), 1);
    TestApplicationFolder test(args.data());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_applicationfolder.moc"
