/*
 * Drives ZConfig through real files in a temporary folder, checking both what its reads return and
 * the exact bytes its writes leave behind. The data-driven tests put a value, a name or a whole
 * file in place, then read it back through the public calls, often through a new object so that
 * only the file can carry the result. The rules pinned throughout are that the first of several
 * equal keys wins, that a write changes one line or adds what is missing, and that foreign lines
 * stay as they were. One test also has Python's configparser read the result.
 */
#include "zconfig.h"
#include "testsupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

namespace {

using TestSupport::folderEntries;
using TestSupport::readFile;
using TestSupport::writeFile;

// The file the round trips start from: groups around the target, a comment.
const QByteArray neighbourhood = "; kept as it is\n[Before]\nb = 1\n\n[Target]\nfirst = one\n\n[After]\na = 2\n";

}

// A slot ending in _data supplies the rows for the slot named without it. init() and cleanup() run
// around every row, so each one starts with no config.ini.
class TestZConfig : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void valuesReadBackEqual_data();
    void valuesReadBackEqual();
    void namesReadBackEqual_data();
    void namesReadBackEqual();
    void readsHandWrittenFile();
    void writesKeepEveryOtherLine();
    void missingFileReadsEmpty();
    void garbledFileNeverBreaks_data();
    void garbledFileNeverBreaks();
    void boolForms_data();
    void boolForms();
    void numForms_data();
    void numForms();
    void typedWritesKeepTheirForm();
    void readsSeeOtherWriters();
    void groupLinesWithComments_data();
    void groupLinesWithComments();

private:
    // Owned here and recreated for every row; null between rows.
    QTemporaryDir *m_dir = nullptr;
    // Only a path: init() does not create the file, so a test that needs content writes it first.
    QString m_file;
};

void TestZConfig::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    // Points the handset root at the same temporary folder; cleanup() takes the variable away
    // again so it does not outlive the folder.
    qputenv("EZX_ROOT", QFile::encodeName(m_dir->path()));
    m_file = m_dir->filePath(QStringLiteral("config.ini"));
}

void TestZConfig::cleanup()
{
    // Deleting the QTemporaryDir also removes the folder and whatever the test left in it.
    delete m_dir;
    m_dir = nullptr;
    qunsetenv("EZX_ROOT");
}

// Values a line-based format would lose or misread if stored as they are: blanks at the ends, line
// breaks, comment signs and characters that UTF-8 cannot carry.
void TestZConfig::valuesReadBackEqual_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QStringLiteral("hello");
    QTest::newRow("empty") << QStringLiteral("");
    QTest::newRow("leading-blanks") << QStringLiteral("  two before");
    QTest::newRow("trailing-blanks") << QStringLiteral("two after  ");
    QTest::newRow("only-blanks") << QStringLiteral("   ");
    QTest::newRow("tabs") << QStringLiteral("\tin\ttabs\t");
    QTest::newRow("equals") << QStringLiteral("a=b = c=");
    QTest::newRow("brackets") << QStringLiteral("[NotAGroup]");
    QTest::newRow("comment-signs") << QStringLiteral("; not a comment # either");
    QTest::newRow("newline") << QStringLiteral("line one\nline two\n");
    QTest::newRow("crlf") << QStringLiteral("a\r\nb\r");
    // Stored raw, this would open a second [Before] and a new [Other]. The group list and the key
    // list of Before in the test would then show it.
    QTest::newRow("injected-group") << QStringLiteral("x\n[Before]\nb = evil\n[Other]\nc = 3");
    QTest::newRow("backslashes") << QStringLiteral("C:\\dir\\new\\");
    // These are typed backslashes, not escapes. The value comes back equal only if the writer
    // escapes the backslash itself; otherwise the reader would turn the typed \n into a line
    // break.
    QTest::newRow("escape-lookalikes") << QStringLiteral("\\n \\s \\x41 \\u0041 \\\\ \\");
    QTest::newRow("non-latin") << QStringLiteral("Grüße, Привет, 日本語, ελληνικά 🙂");
    QTest::newRow("control-chars") << (QStringLiteral("a") + QChar(0) + QChar(1) + QChar(0x1b) + QChar(0x7f) + "z");
    QTest::newRow("lone-surrogate") << (QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00));
    QTest::newRow("byte-order-mark") << (QString(QChar(0xFEFF)) + QStringLiteral("x"));
    // QString::trimmed() also strips the ideographic space and the no-break space, so blanks at
    // the ends need protection beyond ASCII.
    QTest::newRow("unicode-blanks") << QStringLiteral("\u3000wide\u00a0");
}

// Each value goes into a file with other groups around it, comes back equal
// through a fresh object, leaves the neighbours alone, and can be replaced.
void TestZConfig::valuesReadBackEqual()
{
    QFETCH(QString, value);
    QVERIFY(writeFile(m_file, neighbourhood));

    // Each write uses its own temporary object, so the second one can know about the first only
    // from the file.
    QVERIFY(ZConfig(m_file).writeEntry(QStringLiteral("Target"), QStringLiteral("key"), value));
    // A line written after the tested one shows that the value does not run on into its neighbour,
    // for example when it ends in a backslash.
    QVERIFY(ZConfig(m_file).writeEntry(QStringLiteral("Target"), QStringLiteral("later"), QStringLiteral("after it")));
    ZConfig config(m_file);
    // The default tells a lost key from one that was stored empty.
    QCOMPARE(config.readEntry(QStringLiteral("Target"), QStringLiteral("key"), QStringLiteral("<missing>")), value);
    QCOMPARE(config.readEntry(QStringLiteral("Target"), QStringLiteral("later")), QStringLiteral("after it"));
    QCOMPARE(config.groupList(), QStringList({"Before", "Target", "After"}));
    QCOMPARE(config.keyList(QStringLiteral("Before")), QStringList({"b"}));
    QCOMPARE(config.keyList(QStringLiteral("Target")), QStringList({"first", "key", "later"}));
    QCOMPARE(config.readEntry(QStringLiteral("Before"), QStringLiteral("b")), QStringLiteral("1"));

    // Rewriting the escaped line must find it again, not add a second key.
    QVERIFY(config.writeEntry(QStringLiteral("Target"), QStringLiteral("key"), value + QStringLiteral(" again")));
    QCOMPARE(config.readEntry(QStringLiteral("Target"), QStringLiteral("key")), value + QStringLiteral(" again"));
    QVERIFY(config.writeEntry(QStringLiteral("Target"), QStringLiteral("key"), value));
    QCOMPARE(config.readEntry(QStringLiteral("Target"), QStringLiteral("key")), value);
    QCOMPARE(config.keyList(QStringLiteral("Target")), QStringList({"first", "key", "later"}));
    // Stops at "key =" on purpose: how the value is escaped is left open, only its place after
    // "first" is fixed.
    QVERIFY(readFile(m_file).startsWith("; kept as it is\n[Before]\nb = 1\n\n[Target]\nfirst = one\nkey ="));
    QVERIFY(readFile(m_file).endsWith("later = after it\n\n[After]\na = 2\n"));
}

// The same idea for names, where the signs that end or start a name are the risk: "=" in a key,
// "]" in a group, or a first character that makes the line look like a comment or a group.
void TestZConfig::namesReadBackEqual_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("key");
    QTest::newRow("key-with-equals") << "G" << "a=b";
    QTest::newRow("key-like-comment") << "G" << "; k";
    QTest::newRow("key-like-hash") << "G" << "#k";
    QTest::newRow("key-like-group") << "G" << "[k]";
    QTest::newRow("key-with-blanks") << "G" << "  padded key  ";
    QTest::newRow("key-with-newline") << "G" << "two\nlines";
    QTest::newRow("key-non-latin") << "G" << "Schlüssel日本";
    QTest::newRow("key-with-backslash") << "G" << "a\\b\\";
    QTest::newRow("empty-key") << "G" << "";
    // Read up to the first bracket, an unescaped "[a]b]" would be the group "a".
    QTest::newRow("group-with-bracket") << "a]b" << "k";
    QTest::newRow("group-in-brackets") << "[x]" << "k";
    QTest::newRow("group-with-newline") << "g\n[Existing]" << "k";
    QTest::newRow("group-with-blanks") << " g " << "k";
    QTest::newRow("group-non-latin") << "Группа" << "k";
    // The group with the empty name. A line simply added at the end of the file would belong to
    // Existing, whose key list would then be x and k instead of x alone.
    QTest::newRow("top-level-group") << "" << "k";
}

void TestZConfig::namesReadBackEqual()
{
    QFETCH(QString, group);
    QFETCH(QString, key);
    QVERIFY(writeFile(m_file, "[Existing]\nx = 1\n"));

    ZConfig config(m_file);
    QVERIFY(config.writeEntry(group, key, QStringLiteral("v1")));
    // The second write has to recognise the name in its stored form. If it did not, a second line
    // would be added and, as the first one wins, the read would still give v1.
    QVERIFY(config.writeEntry(group, key, QStringLiteral("v2")));
    QCOMPARE(config.readEntry(group, key), QStringLiteral("v2"));
    QCOMPARE(config.keyList(group), QStringList({key}));
    QVERIFY(config.groupList().contains(group));
    // The name must be listed exactly once, so the second write may not open the group again.
    QCOMPARE(config.groupList().count(group), 1);
    QCOMPARE(config.keyList(QStringLiteral("Existing")), QStringList({"x"}));
    QCOMPARE(config.readEntry(QStringLiteral("Existing"), QStringLiteral("x")), QStringLiteral("1"));
}

namespace {

// Holds the oddities of a hand-edited file together: a byte order mark, CRLF ends, an indented
// key, a line without "=", CONFIG opened twice and a last line without an end. The literals are
// split after some bytes because a hex escape swallows every hex digit that follows, so "\xAF" and
// "c" would become one escape.
const QByteArray handWritten = "\xEF\xBB\xBF; settings written by hand\r\n"
                               "\r\n"
                               "[CONFIG]\r\n"
                               "Language=en\r\n"
                               "  AutoLock = true  \r\n"
                               "# a comment = not a key\r\n"
                               "Skin =  blue sky \r\n"
                               "garbage line without equals\r\n"
                               "[SkinInfo]\r\n"
                               "Name = \xC3\x9Cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9\r\n"
                               "Empty =\r\n"
                               "\t; indented comment\r\n"
                               "[CONFIG]\r\n"
                               "Language = de\r\n"
                               "Late = 1\r\n"
                               "[Last]\r\n"
                               "k=v";

}

void TestZConfig::readsHandWrittenFile()
{
    QVERIFY(writeFile(m_file, handWritten));
    ZConfig config(m_file, true);
    QCOMPARE(config.path(), m_file);
    // CONFIG has two headers but is listed once, at the place of its first one.
    QCOMPARE(config.groupList(), QStringList({"CONFIG", "SkinInfo", "Last"}));
    // Keys of both CONFIG blocks are joined in file order: Language counts once though it stands
    // in both, and Late comes from the second block.
    QCOMPARE(config.keyList(QStringLiteral("CONFIG")), QStringList({"Language", "AutoLock", "Skin", "Late"}));
    QCOMPARE(config.keyList(QStringLiteral("SkinInfo")), QStringList({"Name", "Empty"}));
    // The whole listing from one read agrees with the calls one by one.
    const QList<QPair<QString, QStringList>> all = config.groupsAndKeys();
    // Collected in the order of the listing, so the comparison after the loop checks the order of
    // the groups too.
    QStringList groups;
    for (const auto &group : all) {
        groups << group.first;
        QCOMPARE(group.second, config.keyList(group.first));
    }
    QCOMPARE(groups, config.groupList());
    // The second block says "de", but the first line for a key wins.
    QCOMPARE(config.readEntry(QStringLiteral("CONFIG"), QStringLiteral("Language")), QStringLiteral("en"));
    QCOMPARE(config.readBoolEntry(QStringLiteral("CONFIG"), QStringLiteral("AutoLock"), false), true);
    QCOMPARE(config.readEntry(QStringLiteral("CONFIG"), QStringLiteral("Skin")), QStringLiteral("blue sky"));
    QCOMPARE(config.readEntry(QStringLiteral("CONFIG"), QStringLiteral("Late")), QStringLiteral("1"));
    QCOMPARE(config.readEntry(QStringLiteral("SkinInfo"), QStringLiteral("Name")), QStringLiteral("Ünïcødé"));
    QCOMPARE(config.readEntry(QStringLiteral("Last"), QStringLiteral("k")), QStringLiteral("v"));
    // The text before "=" on a comment line must not be reachable as a key.
    QCOMPARE(config.readEntry(QStringLiteral("CONFIG"), QStringLiteral("# a comment"), QStringLiteral("def")),
             QStringLiteral("def"));
    // Language exists only in CONFIG; a lookup must not stray into other groups.
    QCOMPARE(config.readEntry(QStringLiteral("SkinInfo"), QStringLiteral("Language"), QStringLiteral("def")),
             QStringLiteral("def"));

    // A key stored empty is there: it reads as empty, not as the default.
    const QString empty = config.readEntry(QStringLiteral("SkinInfo"), QStringLiteral("Empty"), QStringLiteral("def"));
    QVERIFY(empty.isEmpty());
    // Null is kept for a key that is not there and has no default, so a caller can tell it from an
    // empty value.
    QVERIFY(!empty.isNull());
    QVERIFY(config.readEntry(QStringLiteral("SkinInfo"), QStringLiteral("Missing")).isNull());
}

// The whole file after a series of writes, byte for byte: changed lines keep
// their own style, new keys go after their group's last entry, a new group at
// the end, and everything else stays where it was.
void TestZConfig::writesKeepEveryOtherLine()
{
    QVERIFY(writeFile(m_file, handWritten));
    ZConfig config(m_file);
    // The indent and the " = " of the old line stay, while the two blanks after the old value go:
    // "  AutoLock = true  " becomes "  AutoLock = false".
    QVERIFY(config.writeEntry(QStringLiteral("CONFIG"), QStringLiteral("AutoLock"), false));
    // Changes the line that reads use, the first "Language=en", and keeps its form without blanks.
    // "Language = de" further down stays.
    QVERIFY(config.writeEntry(QStringLiteral("CONFIG"), QStringLiteral("Language"), QStringLiteral("fr")));
    // Goes into the first CONFIG block, after Skin and before the garbage line, not after Late in
    // the second block.
    QVERIFY(config.writeEntry(QStringLiteral("CONFIG"), QStringLiteral("New"), QStringLiteral("x")));
    QVERIFY(config.writeEntry(QStringLiteral("SkinInfo"), QStringLiteral("Added"), 1));
    // The last line had no end, so it gets a CRLF before k2 is added. The new key is written with
    // " = " even though its neighbour is "k=v".
    QVERIFY(config.writeEntry(QStringLiteral("Last"), QStringLiteral("k2"), "w"));
    // A new group is set off by one empty line and takes the CRLF ends of the file.
    QVERIFY(config.writeEntry(QStringLiteral("NewGroup"), QStringLiteral("key"), QByteArray("value")));
    QVERIFY(config.writeEntry(QStringLiteral("SkinInfo"), QStringLiteral("Empty"), QStringLiteral("filled")));

    const QByteArray expected = "\xEF\xBB\xBF; settings written by hand\r\n"
                                "\r\n"
                                "[CONFIG]\r\n"
                                "Language=fr\r\n"
                                "  AutoLock = false\r\n"
                                "# a comment = not a key\r\n"
                                "Skin =  blue sky \r\n"
                                "New = x\r\n"
                                "garbage line without equals\r\n"
                                "[SkinInfo]\r\n"
                                "Name = \xC3\x9Cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9\r\n"
                                "Empty = filled\r\n"
                                "Added = 1\r\n"
                                "\t; indented comment\r\n"
                                "[CONFIG]\r\n"
                                "Language = de\r\n"
                                "Late = 1\r\n"
                                "[Last]\r\n"
                                "k=v\r\n"
                                "k2 = w\r\n"
                                "\r\n"
                                "[NewGroup]\r\n"
                                "key = value\r\n";
    QCOMPARE(readFile(m_file), expected);
    // No temporary or backup file may remain beside the config after the writes.
    QCOMPARE(folderEntries(m_dir->path()), QStringList({"config.ini"}));
}

void TestZConfig::missingFileReadsEmpty()
{
    ZConfig config(m_file, true);
    // With no default given, a missing key reads as a null string.
    QVERIFY(config.readEntry(QStringLiteral("G"), QStringLiteral("k")).isNull());
    QCOMPARE(config.readEntry(QStringLiteral("G"), QStringLiteral("k"), QStringLiteral("def")), QStringLiteral("def"));
    QCOMPARE(config.readBoolEntry(QStringLiteral("G"), QStringLiteral("k"), true), true);
    QCOMPARE(config.readNumEntry(QStringLiteral("G"), QStringLiteral("k"), 7), 7);
    QVERIFY(config.groupList().isEmpty());
    QVERIFY(config.keyList(QStringLiteral("G")).isEmpty());
    // Reads alone must not create the file.
    QVERIFY(!QFile::exists(m_file));

    QVERIFY(config.writeEntry(QStringLiteral("G"), QStringLiteral("k"), QStringLiteral("v")));
    // A new file gets plain line feeds and no empty line above its first group.
    QCOMPARE(readFile(m_file), QByteArray("[G]\nk = v\n"));

    // A folder that is not there is not made: the write fails, nothing appears.
    ZConfig nowhere(m_dir->filePath(QStringLiteral("no/such/folder/config.ini")));
    QVERIFY(!nowhere.writeEntry(QStringLiteral("G"), QStringLiteral("k"), QStringLiteral("v")));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("no"))));

    // A folder in the file's place reads empty and cannot be written.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder.ini")));
    ZConfig folder(m_dir->filePath(QStringLiteral("folder.ini")));
    QCOMPARE(folder.readEntry(QStringLiteral("G"), QStringLiteral("k"), QStringLiteral("def")), QStringLiteral("def"));
    QVERIFY(!folder.writeEntry(QStringLiteral("G"), QStringLiteral("k"), QStringLiteral("v")));
    // A write that swaps a finished file into place must not swap away the folder.
    QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("folder.ini"))).isDir());
}

void TestZConfig::garbledFileNeverBreaks_data()
{
    QTest::addColumn<QByteArray>("content");
    QByteArray noise(64 * 1024, '\0');
    // The fixed seed gives the same 65536 bytes on every run, so a failure can be repeated.
    QRandomGenerator random(20240601);
    for (char &c : noise)
        c = char(random.bounded(256));
    QTest::newRow("random-bytes") << noise;
    // Bytes that do not decode as UTF-8, in a group name, a key and a value. They can be kept in
    // front of the new group only if the old lines are not written back from decoded text.
    QTest::newRow("invalid-utf8") << QByteArray("[G\xff\xfe]\nk\xc3=\x80\xc3\n\xed\xa0\x80=x\n");
    QTest::newRow("truncated-group") << QByteArray("[CONFIG]\nLanguage=en\n[CONF");
    QTest::newRow("truncated-value") << QByteArray("[CONFIG]\nLanguage=e");
    // The length is passed because the text holds NUL bytes, and without it the array would end at
    // the first of them.
    QTest::newRow("lone-cr-and-nul") << QByteArray("[A]\rk=v\r\0\0=\0\n", 14);
    // Two MiB with neither a closing bracket nor a line end, which punishes a parser that scans
    // the rest of the line again for every "[".
    QTest::newRow("one-long-line") << QByteArray(2 * 1024 * 1024, '[');
    QTest::newRow("only-newlines") << QByteArray(1000, '\n');
    // A line feed added right after this CR turns the two into a CRLF, and k must read the same
    // before and after that.
    QTest::newRow("cr-ends-the-file") << QByteArray("[A]\nk = v\r");
    QTest::newRow("cr-ends-the-file-after-crlf") << QByteArray("[A]\nk = v\r\n[B]\nx = 1\r");
}

// Whatever is in the file, reads return, a write succeeds, reads back, every
// key that was there reads as before, and the bytes that were there are kept
// in front of the new group.
void TestZConfig::garbledFileNeverBreaks()
{
    QFETCH(QByteArray, content);
    QVERIFY(writeFile(m_file, content));
    ZConfig config(m_file);
    // Taken before the write, this list drives both passes, so the same groups are compared even
    // after Fresh has been added.
    const QStringList groups = config.groupList();
    // A flat run of group, key and value, so a changed value, a lost key and a different order all
    // show in one comparison.
    QStringList before;
    for (const QString &group : groups) {
        for (const QString &key : config.keyList(group))
            before << group << key << config.readEntry(group, key);
    }
    QCOMPARE(config.readEntry(QStringLiteral("Fresh"), QStringLiteral("k"), QStringLiteral("def")), QStringLiteral("def"));

    QVERIFY(config.writeEntry(QStringLiteral("Fresh"), QStringLiteral("k"), QStringLiteral("v")));
    QCOMPARE(config.readEntry(QStringLiteral("Fresh"), QStringLiteral("k")), QStringLiteral("v"));
    // The new group comes last and no old one disappears or changes its name.
    QCOMPARE(config.groupList(), groups + QStringList{QStringLiteral("Fresh")});
    QStringList after;
    for (const QString &group : groups) {
        for (const QString &key : config.keyList(group))
            after << group << key << config.readEntry(group, key);
    }
    QCOMPARE(after, before);
    // Compares raw bytes, since equal readings alone would not reveal a rewritten line.
    QVERIFY(readFile(m_file).startsWith(content));
    QVERIFY(readFile(m_file).endsWith("[Fresh]\nk = v\n"));
}

void TestZConfig::boolForms_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("expected"); // 1 true, 0 false, -1 the default
    QTest::newRow("true") << QByteArray("true") << 1;
    QTest::newRow("TRUE") << QByteArray("TRUE") << 1;
    QTest::newRow("yes") << QByteArray("yes") << 1;
    QTest::newRow("On") << QByteArray("On") << 1;
    QTest::newRow("1") << QByteArray("1") << 1;
    // A number other than 0 and 1 still counts as true.
    QTest::newRow("2") << QByteArray("2") << 1;
    QTest::newRow("false") << QByteArray("false") << 0;
    QTest::newRow("No") << QByteArray("No") << 0;
    QTest::newRow("off") << QByteArray("off") << 0;
    QTest::newRow("0") << QByteArray("0") << 0;
    // The file holds \strue\s, which decodes to " true "; the blanks around the word must not hide
    // it.
    QTest::newRow("escaped-blanks") << QByteArray("\\strue\\s") << 1;
    QTest::newRow("maybe") << QByteArray("maybe") << -1;
    // Differs from readEntry(), which returns a stored empty value as it is: a bool read falls
    // back to the default.
    QTest::newRow("empty") << QByteArray("") << -1;
    // The whole word has to match; beginning with "true" is not enough.
    QTest::newRow("truely") << QByteArray("truely") << -1;
}

void TestZConfig::boolForms()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, expected);
    QVERIFY(writeFile(m_file, "[G]\nk = " + stored + "\n"));
    ZConfig config(m_file);
    // Read once with each default, because a single read cannot tell a recognised word from a
    // default that happens to agree. For "maybe" the two reads give false and then true; for "yes"
    // both give true.
    QCOMPARE(config.readBoolEntry(QStringLiteral("G"), QStringLiteral("k"), false), expected < 0 ? false : expected == 1);
    QCOMPARE(config.readBoolEntry(QStringLiteral("G"), QStringLiteral("k"), true), expected < 0 ? true : expected == 1);
}

void TestZConfig::numForms_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("valid");
    QTest::newRow("42") << QByteArray("42") << 42 << true;
    QTest::newRow("negative") << QByteArray("-7") << -7 << true;
    QTest::newRow("plus") << QByteArray("+3") << 3 << true;
    // Read as decimal: 10, not the octal 8.
    QTest::newRow("leading-zero") << QByteArray("010") << 10 << true;
    // The largest value a 32-bit int holds; the overflow row shows that a number too large gives
    // the default instead of being cut down.
    QTest::newRow("max") << QByteArray("2147483647") << 2147483647 << true;
    QTest::newRow("hex") << QByteArray("0x10") << 0 << false;
    QTest::newRow("trailing-text") << QByteArray("12abc") << 0 << false;
    QTest::newRow("fraction") << QByteArray("3.5") << 0 << false;
    QTest::newRow("overflow") << QByteArray("99999999999") << 0 << false;
    QTest::newRow("empty") << QByteArray("") << 0 << false;
}

void TestZConfig::numForms()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, expected);
    QFETCH(bool, valid);
    QVERIFY(writeFile(m_file, "[G]\nk=" + stored + "\n"));
    // -99 is no row's expected value, so it can only be the default. In the rows that are not
    // valid the expected 0 is a filler and is not compared.
    QCOMPARE(ZConfig(m_file).readNumEntry(QStringLiteral("G"), QStringLiteral("k"), -99), valid ? expected : -99);
}

// Each write form puts its own spelling in the file and reads back in it.
void TestZConfig::typedWritesKeepTheirForm()
{
    // No file exists yet, so the full content compared below comes from these seven writes alone.
    ZConfig config(m_file);
    QVERIFY(config.writeEntry(QStringLiteral("G"), QStringLiteral("on"), true));
    QVERIFY(config.writeEntry(QStringLiteral("G"), QStringLiteral("off"), false));
    QVERIFY(config.writeEntry(QStringLiteral("G"), QStringLiteral("int"), -123));
    QVERIFY(config.writeEntry(QStringLiteral("G"), QStringLiteral("min"), std::numeric_limits<int>::min()));
    // A string literal needs an overload of its own: C++ would rather convert the pointer to bool
    // than build a QString, and the file would say "true".
    QVERIFY(config.writeEntry(QStringLiteral("G"), QStringLiteral("literal"), "icon.png"));
    QVERIFY(config.writeEntry(QStringLiteral("G"), QStringLiteral("bytes"), QByteArray("Gr\xC3\xBC\xC3\x9F" "e")));
    // A null pointer is stored as an empty value, with no blank after the "=".
    QVERIFY(config.writeEntry(QStringLiteral("G"), QStringLiteral("nullText"), static_cast<const char *>(nullptr)));

    QCOMPARE(readFile(m_file), QByteArray("[G]\non = true\noff = false\nint = -123\nmin = -2147483648\n"
                                           "literal = icon.png\nbytes = Gr\xC3\xBC\xC3\x9F" "e\nnullText =\n"));
    QCOMPARE(config.readBoolEntry(QStringLiteral("G"), QStringLiteral("on")), true);
    QCOMPARE(config.readBoolEntry(QStringLiteral("G"), QStringLiteral("off"), true), false);
    QCOMPARE(config.readNumEntry(QStringLiteral("G"), QStringLiteral("int")), -123);
    QCOMPARE(config.readNumEntry(QStringLiteral("G"), QStringLiteral("min")), std::numeric_limits<int>::min());
    QCOMPARE(config.readEntry(QStringLiteral("G"), QStringLiteral("literal")), QStringLiteral("icon.png"));
    QCOMPARE(config.readEntry(QStringLiteral("G"), QStringLiteral("bytes")), QStringLiteral("Grüße"));
    // The key exists, so the default "def" must not be returned.
    QCOMPARE(config.readEntry(QStringLiteral("G"), QStringLiteral("nullText"), QStringLiteral("def")), QString(""));
}

// Nothing is cached: what another writer put in the file is what reads see,
// and two objects on one file do not undo each other's writes.
void TestZConfig::readsSeeOtherWriters()
{
    ZConfig first(m_file);
    ZConfig second(m_file);
    QVERIFY(first.writeEntry(QStringLiteral("G"), QStringLiteral("a"), QStringLiteral("1")));
    // second was made before first wrote anything, yet its write has to keep a, so the file must
    // be read again at the time of the write.
    QVERIFY(second.writeEntry(QStringLiteral("G"), QStringLiteral("b"), QStringLiteral("2")));
    QCOMPARE(first.keyList(QStringLiteral("G")), QStringList({"a", "b"}));
    QCOMPARE(first.readEntry(QStringLiteral("G"), QStringLiteral("b")), QStringLiteral("2"));

    // Same size, written at once: a cache keyed on size and time would miss it.
    QVERIFY(writeFile(m_file, "[G]\na = 3\nb = 4\n"));
    QCOMPARE(first.readEntry(QStringLiteral("G"), QStringLiteral("a")), QStringLiteral("3"));
    QVERIFY(writeFile(m_file, "[G]\na = 5\nb = 6\n"));
    QCOMPARE(first.readEntry(QStringLiteral("G"), QStringLiteral("a")), QStringLiteral("5"));
    QCOMPARE(second.readEntry(QStringLiteral("G"), QStringLiteral("b")), QStringLiteral("6"));
}

// Every row takes the same two writes. The written column shows that each new key follows its
// group's last entry and that the comment behind the group name is left alone.
void TestZConfig::groupLinesWithComments_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("written"); // after CONFIG/WallPaper and Other/y are written
    // configparser takes the name to the last "]" of the line, so a comment
    // holding one is read otherwise there.
    QTest::addColumn<bool>("configparserAgrees");

    // WallPaper goes right after AutoLock and above the empty line, which keeps separating the
    // groups.
    QTest::newRow("blank-and-semicolon")
        << QByteArray("[Before]\nb = 1\n[CONFIG] ; settings\nAutoLock = true\n\n[Other]\nx = 1\n")
        << QByteArray("[Before]\nb = 1\n[CONFIG] ; settings\nAutoLock = true\nWallPaper = /p.png\n\n[Other]\nx = 1\ny = 2\n") << true;
    QTest::newRow("hash-no-blank")
        << QByteArray("[Before]\nb = 1\n[CONFIG]# settings\nAutoLock = true\n[Other]   ;\nx = 1\n")
        << QByteArray("[Before]\nb = 1\n[CONFIG]# settings\nAutoLock = true\nWallPaper = /p.png\n[Other]   ;\nx = 1\ny = 2\n") << true;
    // The name ends at the first "]", giving CONFIG. configparser would go on to the bracket
    // behind Other, so this row is checked by ZConfig alone.
    QTest::newRow("crlf-and-bracket-in-comment")
        << QByteArray("[Before]\r\nb = 1\r\n[CONFIG]\t; see [Other]\r\nAutoLock = true\r\n[Other] # x\r\nx = 1\r\n")
        << QByteArray("[Before]\r\nb = 1\r\n[CONFIG]\t; see [Other]\r\nAutoLock = true\r\nWallPaper = /p.png\r\n"
                      "[Other] # x\r\nx = 1\r\ny = 2\r\n") << false;
    // The row above without the bracket in the comment, so that configparser can check a file with
    // CRLF ends too.
    QTest::newRow("crlf")
        << QByteArray("[Before]\r\nb = 1\r\n[CONFIG]\t; settings\r\nAutoLock = true\r\n[Other] # x\r\nx = 1\r\n")
        << QByteArray("[Before]\r\nb = 1\r\n[CONFIG]\t; settings\r\nAutoLock = true\r\nWallPaper = /p.png\r\n"
                      "[Other] # x\r\nx = 1\r\ny = 2\r\n") << true;
}

// "[CONFIG] ; settings" is the group CONFIG: its keys are read there, not in
// the group above, and a write goes into it instead of adding a second
// [CONFIG]. Python's configparser, a standard INI reader, reads the result
// the same way and finds no doubled group or key. Keys are case-sensitive
// and the first of two lines for a key wins, as before.
void TestZConfig::groupLinesWithComments()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, written);
    QFETCH(bool, configparserAgrees);
    QVERIFY(writeFile(m_file, file));
    ZConfig config(m_file);
    QCOMPARE(config.groupList(), (QStringList{"Before", "CONFIG", "Other"}));
    // If the header with its comment were not recognised, AutoLock would be listed here under
    // Before.
    QCOMPARE(config.keyList(QStringLiteral("Before")), QStringList{QStringLiteral("b")});
    QVERIFY(config.readBoolEntry(QStringLiteral("CONFIG"), QStringLiteral("AutoLock"), false));
    QVERIFY(config.writeEntry(QStringLiteral("CONFIG"), QStringLiteral("WallPaper"), QStringLiteral("/p.png")));
    QVERIFY(config.writeEntry(QStringLiteral("Other"), QStringLiteral("y"), 2));
    QCOMPARE(readFile(m_file), written);

    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // A row configparser reads differently ends here as passed, while a missing python3 is
    // reported as a skip. Both come after ZConfig's own checks.
    if (!configparserAgrees)
        return;
    if (python.isEmpty())
        QSKIP("python3 is not installed: the file was checked by ZConfig alone");
    // strict makes a doubled group or key an error, which ends the script with a nonzero code.
    // optionxform keeps the case of keys, which configparser would otherwise lower, and without
    // interpolation a "%" is plain text.
    const QString script = QStringLiteral(
        "import configparser, json, sys\n"
        "p = configparser.ConfigParser(interpolation=None, strict=True)\n"
        "p.optionxform = str\n"
        "p.read(sys.argv[1], encoding='utf-8')\n"
        "print(json.dumps({s: dict(p[s]) for s in p.sections()}, sort_keys=True))\n");
    QProcess reader;
    reader.start(python, {QStringLiteral("-c"), script, m_file});
    QVERIFY(reader.waitForFinished(20000));
    QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
    const QJsonObject sections = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    // QJsonObject returns its keys sorted, while groupList() follows the file. They agree because
    // Before, CONFIG, Other is already sorted; a row with another order would need a sort here.
    QCOMPARE(sections.keys(), config.groupList());
    for (const QString &group : sections.keys()) {
        const QJsonObject keys = sections.value(group).toObject();
        // keyList() is in file order and is sorted to match the JSON side.
        QCOMPARE(keys.keys(), [&] { QStringList k = config.keyList(group); k.sort(); return k; }());
        for (const QString &key : keys.keys())
            QCOMPARE(keys.value(key).toString(), config.readEntry(group, key));
    }

    // Case-sensitive keys, first line wins; configparser would reject the
    // doubled key, so ZConfig alone speaks here.
    QVERIFY(writeFile(m_file, "[CONFIG] ; c\nkey = first\nKey = upper\nkey = second\n"));
    QCOMPARE(config.readEntry(QStringLiteral("CONFIG"), QStringLiteral("key")), QStringLiteral("first"));
    QCOMPARE(config.readEntry(QStringLiteral("CONFIG"), QStringLiteral("Key")), QStringLiteral("upper"));
    // A write must hit the same line that reads use, the first "key". The later "key = second"
    // stays, and so does "Key", which is a different key.
    QVERIFY(config.writeEntry(QStringLiteral("CONFIG"), QStringLiteral("key"), QStringLiteral("new")));
    QCOMPARE(readFile(m_file), QByteArray("[CONFIG] ; c\nkey = new\nKey = upper\nkey = second\n"));
}

QTEST_MAIN(TestZConfig)
#include "tst_zconfig.moc"
