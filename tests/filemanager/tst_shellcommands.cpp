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

    QTest::newRow("copy") << copyAsCommand("/a/b c", "/d/.t", Keep::Everything) << QByteArray("cp -a -T '/a/b c' '/d/.t'");
    QTest::newRow("copy-onto-fat") << copyAsCommand("/a/b", "/card/.t", Keep::ContentsAndTimes)
                                   << QByteArray("cp -R -P --preserve=timestamps -T '/a/b' '/card/.t'");
    QTest::newRow("move") << moveAsCommand("/a/b", "/d/b") << QByteArray("mv -T '/a/b' '/d/b'");
    QTest::newRow("remove") << removeCommand("/a/b") << QByteArray("rm -rf '/a/b'");
    QTest::newRow("rename") << renameCommand("/a/old", "/a/new") << QByteArray("mv '/a/old' '/a/new'");

    // One entry of "/" is "/" and the name; checked entries of "/" are joined
    // without that rule.
    QTest::newRow("copy-one-entry-of-root") << copyAsCommand(joinInFolder("/", "entry", AtRoot::OneSlash).toUtf8(), "/d/.t", Keep::Everything)
                                            << QByteArray("cp -a -T '/entry' '/d/.t'");
    QTest::newRow("copy-checked-of-root") << copyAsCommand(joinInFolder("/", "a b", AtRoot::TwoSlashes).toUtf8(), "/d/.t", Keep::Everything)
                                          << QByteArray("cp -a -T '//a b' '/d/.t'");
    QTest::newRow("move-checked-of-root") << moveAsCommand(joinInFolder("/", "x", AtRoot::TwoSlashes).toUtf8(), "/d/x")
                                          << QByteArray("mv -T '//x' '/d/x'");
    QTest::newRow("remove-checked-of-root") << removeCommand(joinInFolder("/", "junk", AtRoot::TwoSlashes)) << QByteArray("rm -rf '//junk'");
    QTest::newRow("remove-one-entry-of-root") << removeCommand(joinInFolder("/", "junk", AtRoot::OneSlash)) << QByteArray("rm -rf '/junk'");
    QTest::newRow("rename-in-root") << renameCommand("/a", "/b") << QByteArray("mv '/a' '/b'");

    // The shell takes everything inside single quotes literally; a quote
    // itself ends the quoting, is escaped, and starts it again.
    QTest::newRow("single-quote") << copyAsCommand("/it's", "/d/.t", Keep::Everything) << QByteArray("cp -a -T '/it'\\''s' '/d/.t'");
    QTest::newRow("specials-stay-inside") << removeCommand("/$(x) `y` \"z\" \\ ; & * \n")
                                          << QByteArray("rm -rf '/$(x) `y` \"z\" \\ ; & * \n'");
    QTest::newRow("utf8-bytes") << removeCommand(QString::fromUtf8("/Папка")) << QByteArray("rm -rf '/Папка'");
    // A path that does not begin with "/" could begin with "-" and pass for an
    // option; it gets "./" in front.
    QTest::newRow("relative-dash") << moveAsCommand("-rf", "-x") << QByteArray("mv -T './-rf' './-x'");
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
    const QByteArray command = ShellCommands::copyAsCommand(source.toUtf8(), folder.toUtf8(), ShellCommands::Keep::Everything);
    QCOMPARE(command.size(), qsizetype(9 + 3001 + 2 + 1 + 3001 + 2));
    QVERIFY(command.endsWith(QString(3000, QLatin1Char('d')).toUtf8() + "'"));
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
