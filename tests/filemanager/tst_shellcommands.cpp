// The commands of the file operations as text. The root-folder forms are
// checked here on the text alone: no test runs a command on "/". The suites of
// the operations check that the slots print exactly these texts.
#include "shellcommands.h"

#include <QTest>

class TestShellCommands : public QObject {
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void longPathsAreWhole();
    void joining_data();
    void joining();
    void entryNames();
};

void TestShellCommands::commands_data()
{
    using namespace ShellCommands;
    QTest::addColumn<QByteArray>("formed");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("copy") << copyCommand("/a/b c", "/d") << QByteArray("cp -a --remove-destination '/a/b c' '/d/'");
    QTest::newRow("move") << moveCommand("/a/b", "/d") << QByteArray("mv '/a/b' '/d/'");
    QTest::newRow("remove") << removeCommand("/a/b") << QByteArray("rm -rf '/a/b'");
    QTest::newRow("rename") << renameCommand("/a/old", "/a/new") << QByteArray("mv '/a/old' '/a/new'");

    // One entry of "/" is "/" and the name; checked entries of "/" are joined
    // without that rule; "/" as destination gets its trailing "/".
    QTest::newRow("copy-one-entry-of-root") << copyCommand(joinInFolder("/", "entry", AtRoot::OneSlash), "/d") << QByteArray("cp -a --remove-destination '/entry' '/d/'");
    QTest::newRow("copy-checked-of-root") << copyCommand(joinInFolder("/", "a b", AtRoot::TwoSlashes), "/d")
                                          << QByteArray("cp -a --remove-destination '//a b' '/d/'");
    QTest::newRow("move-checked-of-root") << moveCommand(joinInFolder("/", "x", AtRoot::TwoSlashes), "/d") << QByteArray("mv '//x' '/d/'");
    QTest::newRow("copy-into-root") << copyCommand("/d/f", "/") << QByteArray("cp -a --remove-destination '/d/f' '//'");
    QTest::newRow("move-into-root") << moveCommand("/d/f", "/") << QByteArray("mv '/d/f' '//'");
    QTest::newRow("remove-checked-of-root") << removeCommand(joinInFolder("/", "junk", AtRoot::TwoSlashes)) << QByteArray("rm -rf '//junk'");
    QTest::newRow("remove-one-entry-of-root") << removeCommand(joinInFolder("/", "junk", AtRoot::OneSlash)) << QByteArray("rm -rf '/junk'");
    QTest::newRow("rename-in-root") << renameCommand("/a", "/b") << QByteArray("mv '/a' '/b'");

    // The shell takes everything inside single quotes literally; a quote
    // itself ends the quoting, is escaped, and starts it again.
    QTest::newRow("single-quote") << copyCommand("/it's", "/d") << QByteArray("cp -a --remove-destination '/it'\\''s' '/d/'");
    QTest::newRow("specials-stay-inside") << removeCommand("/$(x) `y` \"z\" \\ ; & * \n")
                                          << QByteArray("rm -rf '/$(x) `y` \"z\" \\ ; & * \n'");
    QTest::newRow("utf8-bytes") << removeCommand(QString::fromUtf8("/Папка")) << QByteArray("rm -rf '/Папка'");
    // A path that does not begin with "/" could begin with "-" and pass for an
    // option; it gets "./" in front.
    QTest::newRow("relative-dash") << moveCommand("-rf", "-x") << QByteArray("mv './-rf' './-x/'");
    QTest::newRow("absolute-dash-name") << removeCommand("/d/-rf") << QByteArray("rm -rf '/d/-rf'");
}

void TestShellCommands::commands()
{
    QFETCH(QByteArray, formed);
    QFETCH(QByteArray, expected);
    QCOMPARE(formed, expected);
}

void TestShellCommands::longPathsAreWhole()
{
    const QString source = "/" + QString(3000, QLatin1Char('s'));
    const QString folder = "/" + QString(3000, QLatin1Char('d'));
    const QByteArray command = ShellCommands::copyCommand(source, folder);
    QCOMPARE(command.size(), qsizetype(27 + 3001 + 2 + 1 + 3002 + 2));
    QVERIFY(command.endsWith(QString(3000, QLatin1Char('d')).toUtf8() + "/'"));
}

void TestShellCommands::joining_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("oneSlash");
    QTest::addColumn<QString>("expected");

    QTest::newRow("entry-of-root") << "/" << true << "/n";
    QTest::newRow("checked-of-root") << "/" << false << "//n";
    QTest::newRow("entry-of-folder") << "/a/b" << true << "/a/b/n";
    QTest::newRow("checked-of-folder") << "/a/b" << false << "/a/b/n";
}

void TestShellCommands::joining()
{
    using ShellCommands::AtRoot;
    QFETCH(QString, folder);
    QFETCH(bool, oneSlash);
    QFETCH(QString, expected);
    const AtRoot rule = oneSlash ? AtRoot::OneSlash : AtRoot::TwoSlashes;
    QCOMPARE(ShellCommands::joinInFolder(folder, "n", rule), expected);
    // Names on disk as bytes join the same way, whatever the bytes.
    QCOMPARE(ShellCommands::joinBytesInFolder(folder.toUtf8(), QByteArray("n\xff"), rule), expected.toUtf8() + "\xff");
}

void TestShellCommands::entryNames()
{
    QVERIFY(!ShellCommands::isEntryName(QString()));
    QVERIFY(!ShellCommands::isEntryName(""));
    QVERIFY(!ShellCommands::isEntryName(".."));
    QVERIFY(ShellCommands::isEntryName("."));
    QVERIFY(ShellCommands::isEntryName("..."));
    QVERIFY(ShellCommands::isEntryName(" .."));
}

QTEST_MAIN(TestShellCommands)
#include "tst_shellcommands.moc"
