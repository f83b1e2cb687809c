#include "zconfig.h"
#include "zconfigdocument.h"
#include "testsupport.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

using TestSupport::readFile;
using TestSupport::writeFile;

// Everything a reader sees, in file order: "[group]" then "key=value" lines.
QStringList contents(const ZConfig &config)
{
    QStringList out;
    for (const QString &group : config.groupList()) {
        out << QLatin1Char('[') + group + QLatin1Char(']');
        for (const QString &key : config.keyList(group))
            out << key + QLatin1Char('=') + config.readEntry(group, key);
    }
    return out;
}

QStringList contents(const ZConfigDocument &doc)
{
    QStringList out;
    for (const QString &group : doc.groups()) {
        out << QLatin1Char('[') + group + QLatin1Char(']');
        for (const QString &key : doc.keys(group))
            out << key + QLatin1Char('=') + doc.value(group, key).value_or(QStringLiteral("<none>"));
    }
    return out;
}

QMap<QString, QStringList> byGroup(const QStringList &contents)
{
    QMap<QString, QStringList> groups;
    QString group;
    for (const QString &line : contents) {
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            groups[group = line.mid(1, line.size() - 2)];
        else
            groups[group].append(line);
    }
    return groups;
}

QString feff(const char *rest)
{
    return QString(QChar(0xFEFF)) + QString::fromUtf8(rest);
}

struct Logged {
    QString category;
    QString message;
};
QList<Logged> logged;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg)
        logged.append({QString::fromUtf8(context.category ? context.category : ""), message});
}

}

class TestZConfigHandWritten : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void strayBracketLines_data();
    void strayBracketLines();
    void byteOrderMarksInNamesAndValues_data();
    void byteOrderMarksInNamesAndValues();
    void skippedLinesAreLogged_data();
    void skippedLinesAreLogged();
    void changesInPlaceMatchFreshParse_data();
    void changesInPlaceMatchFreshParse();
    void bigFileWithSectionsAndRepeats();

private:
    QTemporaryDir *m_dir = nullptr;
    QString m_file;
};

void TestZConfigHandWritten::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_file = m_dir->filePath(QStringLiteral("config.ini"));
}

void TestZConfigHandWritten::cleanup()
{
    delete m_dir;
    m_dir = nullptr;
}

void TestZConfigHandWritten::strayBracketLines_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("read");
    // One write of a key that stands below the "[" line, and the file after it.
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("written");
    // Whether Python's configparser reads the file as ZConfig does.
    QTest::addColumn<bool>("configparserAgrees");

    QTest::newRow("text-after-name")
        << QByteArray("[A]\nx = 1\ny = 1\n[B] notes\nx = 2\ny = 2\n")
        << QStringList{"[A]", "x=1", "y=1", "[B]", "x=2", "y=2"} << "B" << "y"
        << QByteArray("[A]\nx = 1\ny = 1\n[B] notes\nx = 2\ny = new\n") << true;
    QTest::newRow("new-key-under-it")
        << QByteArray("[A]\nx = 1\n[B] notes\nx = 2\n\n[C]\nz = 3\n")
        << QStringList{"[A]", "x=1", "[B]", "x=2", "[C]", "z=3"} << "B" << "y"
        << QByteArray("[A]\nx = 1\n[B] notes\nx = 2\ny = new\n\n[C]\nz = 3\n") << true;
    QTest::newRow("equals-after-name")
        << QByteArray("[A]\nx = 1\n[B] = text\nx = 2\n")
        << QStringList{"[A]", "x=1", "[B]", "x=2"} << "B" << "x"
        << QByteArray("[A]\nx = 1\n[B] = text\nx = new\n") << true;
    QTest::newRow("brackets-in-the-text")
        << QByteArray("[A]\nx = 1\n[B] see [C] below\nx = 2\n")
        << QStringList{"[A]", "x=1", "[B] see [C]", "x=2"} << "B] see [C" << "x"
        << QByteArray("[A]\nx = 1\n[B] see [C] below\nx = new\n") << true;
    QTest::newRow("indented-crlf")
        << QByteArray("[A]\r\nx = 1\r\n  [B]  old style\r\nx=2\r\n")
        << QStringList{"[A]", "x=1", "[B]", "x=2"} << "B" << "x"
        << QByteArray("[A]\r\nx = 1\r\n  [B]  old style\r\nx=new\r\n") << false;
    QTest::newRow("group-seen-again")
        << QByteArray("[B]\nw = 0\n[A]\nx = 1\n[B] again\nx = 2\n")
        << QStringList{"[B]", "w=0", "x=2", "[A]", "x=1"} << "B" << "x"
        << QByteArray("[B]\nw = 0\n[A]\nx = 1\n[B] again\nx = new\n") << false;
    QTest::newRow("below-top-level-keys")
        << QByteArray("x = 0\n[B] notes\nx = 2\n")
        << QStringList{"[]", "x=0", "[B]", "x=2"} << "B" << "x"
        << QByteArray("x = 0\n[B] notes\nx = new\n") << false;
    // No name: the keys below it up to the next group line are in no group,
    // and a write of the group above adds its key above the "[" line.
    QTest::newRow("no-closing-bracket")
        << QByteArray("[A]\nx = 1\n[B\nx = 2\ny = 2\n[C]\nz = 3\n")
        << QStringList{"[A]", "x=1", "[C]", "z=3"} << "A" << "y"
        << QByteArray("[A]\nx = 1\ny = new\n[B\nx = 2\ny = 2\n[C]\nz = 3\n") << false;
    QTest::newRow("empty-name-and-text")
        << QByteArray("[A]\nx = 1\n[] notes\ny = 2\n")
        << QStringList{"[A]", "x=1"} << "A" << "y"
        << QByteArray("[A]\nx = 1\ny = new\n[] notes\ny = 2\n") << false;
    QTest::newRow("no-name-at-the-top")
        << QByteArray("[ unfinished\ny = 2\n[A]\nx = 1\n")
        << QStringList{"[A]", "x=1"} << "" << "y"
        << QByteArray("y = new\n[ unfinished\ny = 2\n[A]\nx = 1\n") << false;
}

// Keys below a "[" line that is no group line are read as the group named
// up to its last "]", or as no group without one, never as keys of the group
// above; a write of such a key changes its line there or adds it to its own
// group, and every other byte, the "[" line's too, stays.
void TestZConfigHandWritten::strayBracketLines()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, read);
    QFETCH(QString, group);
    QFETCH(QString, key);
    QFETCH(QByteArray, written);
    QFETCH(bool, configparserAgrees);
    QVERIFY(writeFile(m_file, file));
    ZConfig config(m_file);
    QCOMPARE(contents(config), read);

    QVERIFY(config.writeEntry(group, key, QStringLiteral("new")));
    QCOMPARE(readFile(m_file), written);
    // The written group gains or changes that one key; every other group
    // reads as before.
    QMap<QString, QStringList> expected = byGroup(read);
    QStringList &own = expected[group];
    const auto stored = std::find_if(own.begin(), own.end(),
                                     [&](const QString &line) { return line.startsWith(key + QLatin1Char('=')); });
    if (stored != own.end())
        *stored = key + QStringLiteral("=new");
    else
        own.append(key + QStringLiteral("=new"));
    QCOMPARE(byGroup(contents(ZConfig(m_file))), expected);

    if (!configparserAgrees)
        return;
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed: the file was checked by ZConfig alone");
    const QString script = QStringLiteral(
        "import configparser, json, sys\n"
        "p = configparser.ConfigParser(interpolation=None, strict=True)\n"
        "p.optionxform = str\n"
        "p.read(sys.argv[1], encoding='utf-8')\n"
        "print(json.dumps({s: dict(p[s]) for s in p.sections()}))\n");
    QProcess reader;
    reader.start(python, {QStringLiteral("-c"), script, m_file});
    QVERIFY(reader.waitForFinished(20000));
    QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
    const QJsonObject sections = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    QCOMPARE(QStringList(sections.keys()), [&] { QStringList g = config.groupList(); g.sort(); return g; }());
    for (const QString &g : sections.keys()) {
        const QJsonObject keys = sections.value(g).toObject();
        QCOMPARE(keys.keys(), [&] { QStringList k = config.keyList(g); k.sort(); return k; }());
        for (const QString &k : keys.keys())
            QCOMPARE(keys.value(k).toString(), config.readEntry(g, k));
    }
}

void TestZConfigHandWritten::byteOrderMarksInNamesAndValues_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("written"); // after the value "w" is written to the key

    QTest::newRow("value") << QByteArray("[G]\nk = \xEF\xBB\xBFv\n") << "G" << "k" << feff("v")
                           << QByteArray("[G]\nk = w\n");
    QTest::newRow("key") << QByteArray("[G]\n\xEF\xBB\xBFk = v\n") << "G" << feff("k") << "v"
                         << QByteArray("[G]\n\xEF\xBB\xBFk = w\n");
    QTest::newRow("group") << QByteArray("[\xEF\xBB\xBFG]\nk = v\n") << feff("G") << "k" << "v"
                           << QByteArray("[\xEF\xBB\xBFG]\nk = w\n");
    QTest::newRow("two-in-a-value") << QByteArray("[G]\nk=\xEF\xBB\xBF\xEF\xBB\xBFv\n") << "G" << "k"
                                    << (QString(QChar(0xFEFF)) + feff("v")) << QByteArray("[G]\nk=w\n");
    QTest::newRow("only-a-mark") << QByteArray("[G]\nk = \xEF\xBB\xBF\n") << "G" << "k"
                                 << QString(QChar(0xFEFF)) << QByteArray("[G]\nk = w\n");
    // The file's own mark goes; a second one begins the first key.
    QTest::newRow("key-after-the-file-mark")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFk = v\n") << "" << feff("k") << "v"
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFk = w\n");
    QTest::newRow("escaped") << QByteArray("[G]\nk = \\ufeffv\n") << "G" << "k" << feff("v")
                             << QByteArray("[G]\nk = w\n");
}

// A U+FEFF that begins a key, a value or a group name is part of it, and
// tells "\uFEFFk" apart from "k": the file's own mark is the only one dropped.
void TestZConfigHandWritten::byteOrderMarksInNamesAndValues()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, group);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, written);
    QVERIFY(writeFile(m_file, file));
    ZConfig config(m_file);
    QCOMPARE(config.groupList(), QStringList{group});
    QCOMPARE(config.keyList(group), QStringList{key});
    QCOMPARE(config.readEntry(group, key), value);
    const QString plainGroup = group.startsWith(QChar(0xFEFF)) ? group.mid(1) : group;
    const QString plainKey = key.startsWith(QChar(0xFEFF)) ? key.mid(1) : key;
    if (plainGroup != group || plainKey != key)
        QVERIFY(config.readEntry(plainGroup, plainKey).isNull());

    QVERIFY(config.writeEntry(group, key, QStringLiteral("w")));
    QCOMPARE(readFile(m_file), written);
    // Written by ZConfig, the mark is escaped and reads back the same.
    QVERIFY(config.writeEntry(group, key, value));
    QCOMPARE(config.readEntry(group, key), value);
    QCOMPARE(config.keyList(group), QStringList{key});
}

void TestZConfigHandWritten::skippedLinesAreLogged_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message"); // after the file's path; empty: nothing is logged

    QTest::newRow("clean") << QByteArray("; c\n[A]\nx = 1\n\n# d\n[B] notes\ny = 2\n") << QString();
    QTest::newRow("no-equals")
        << QByteArray("[A]\nx = 1\nnot a setting\n") << ":3: neither a group line, a key nor a comment, skipped";
    QTest::newRow("crlf-and-file-mark")
        << QByteArray("\xEF\xBB\xBF[A]\r\nx = 1\r\n\r\nnot a setting\r\n")
        << ":4: neither a group line, a key nor a comment, skipped";
    QTest::newRow("several")
        << QByteArray("[A]\nx = 1\n\ngarbage\nmore\n[B\ny = 2\n[C]\nstill\n")
        << ":4: neither a group line, a key nor a comment, skipped (5 lines in all)";
    QTest::newRow("no-group-name")
        << QByteArray("[A]\nx = 1\n[B\ny = 2\n")
        << ":3: a \"[\" line that names no group, so the keys below it are in none, skipped (2 lines in all)";
    QTest::newRow("unterminated-last-line") << QByteArray("[A]\nx = 1\nend") << ":3: neither a group line, a key nor a comment, skipped";
}

// A read that passes over lines names the file and the first of them, as an
// editor numbers lines, through the settings-file category; once per object,
// so a program that reads a key again and again does not repeat it.
void TestZConfigHandWritten::skippedLinesAreLogged()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    QVERIFY(writeFile(m_file, file));

    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    ZConfig config(m_file);
    const QStringList groups = config.groupList();
    config.readEntry(QStringLiteral("A"), QStringLiteral("x"));
    config.keyList(QStringLiteral("A"));
    const bool writtenOk = bool(config.writeEntry(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("2")));
    const QList<Logged> first = logged;
    logged.clear();
    ZConfig(m_file).readEntry(QStringLiteral("A"), QStringLiteral("x"));
    const QList<Logged> fresh = logged;
    qInstallMessageHandler(previous);

    QVERIFY(writtenOk);
    QCOMPARE(ZConfig(m_file).readEntry(QStringLiteral("A"), QStringLiteral("x")), QStringLiteral("2"));
    if (message.isEmpty()) {
        QCOMPARE(first.size(), 0);
        QCOMPARE(fresh.size(), 0);
        return;
    }
    QCOMPARE(first.size(), 1);
    QCOMPARE(first.first().category, QStringLiteral("handset.zconfig"));
    QCOMPARE(first.first().message, m_file + message);
    QCOMPARE(fresh.size(), 1);
    QCOMPARE(fresh.first().message, m_file + message);
}

void TestZConfigHandWritten::changesInPlaceMatchFreshParse_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("hand-written")
        << QByteArray("\xEF\xBB\xBF; top\r\nt = 0\r\n[A]\r\nx=1\r\n\r\n[B] notes\r\ny = 2\r\n[C\r\nz = 3\r\n[A]\r\nw = 4");
    QTest::newRow("cr-at-the-end") << QByteArray("[A]\nx = 1\r");
    QTest::newRow("no-group-first") << QByteArray("[\nq = 1\n[] x\nr = 2\n");
}

// A write changes the parsed lines in place instead of parsing the file
// again: after each of a run of changes, the document reads and writes as a
// fresh parse of its own bytes would.
void TestZConfigHandWritten::changesInPlaceMatchFreshParse()
{
    QFETCH(QByteArray, file);
    struct Change {
        const char *group, *key, *value;
    };
    const Change changes[] = {
        {"A", "x", "changed"}, {"A", "new", "1"},  {"B", "y", "b"},   {"B", "n", "2"},   {"", "t", "top"},
        {"", "u", "more"},     {"N", "a", "new"},  {"N", "b", "next"}, {"A", "x", ""},    {"C", "z", "c"},
        {"B] notes", "k", "v"}, {"N", "a", "again"},
    };
    ZConfigDocument doc(file);
    for (const Change &c : changes) {
        const QByteArray before = doc.bytes();
        doc.setValue(QString::fromUtf8(c.group), QString::fromUtf8(c.key), QString::fromUtf8(c.value));
        ZConfigDocument fresh(before);
        fresh.setValue(QString::fromUtf8(c.group), QString::fromUtf8(c.key), QString::fromUtf8(c.value));
        const QByteArray what = QByteArray(c.group) + '/' + c.key + " after " + before;
        QVERIFY2(doc.bytes() == fresh.bytes(), what.constData());
        QVERIFY2(contents(doc) == contents(ZConfigDocument(doc.bytes())), what.constData());
        QCOMPARE(doc.value(QString::fromUtf8(c.group), QString::fromUtf8(c.key)), QString::fromUtf8(c.value));
    }
}

// Thousands of keys in sections that come back, repeated keys and a stretch
// in no group: each group lists its keys once in file order, the first line
// of a repeated key is the one read and written, and a new key goes after
// the last entry of its group's first section.
void TestZConfigHandWritten::bigFileWithSectionsAndRepeats()
{
    const int perSection = 5000;
    QByteArray file;
    QStringList keysA, keysB;
    QSet<QString> seen;
    const auto section = [&](const char *line, const char *prefix, int from, QStringList *keys) {
        file += line;
        file += '\n';
        for (int i = from; i < from + perSection; ++i) {
            const QByteArray key = prefix + QByteArray::number(i);
            file += key + " = " + QByteArray(line).mid(1, 1) + QByteArray::number(i) + '\n';
            if (keys && !seen.contains(QString::fromLatin1(key))) {
                seen.insert(QString::fromLatin1(key));
                keys->append(QString::fromLatin1(key));
            }
        }
    };
    section("[A]", "a", 0, &keysA);
    section("[B] first part", "b", 0, &keysB);
    section("[A]", "a", perSection / 2, &keysA); // half of them repeat the first section's
    section("[C", "a", 0, nullptr);              // in no group
    section("[B]", "b", perSection, &keysB);
    QVERIFY(writeFile(m_file, file));

    ZConfig config(m_file);
    QCOMPARE(config.groupList(), (QStringList{"A", "B"}));
    QCOMPARE(config.keyList(QStringLiteral("A")), keysA);
    QCOMPARE(config.keyList(QStringLiteral("B")), keysB);
    QCOMPARE(config.readEntry(QStringLiteral("A"), QStringLiteral("a4999")), QStringLiteral("A4999"));
    QCOMPARE(config.readEntry(QStringLiteral("A"), QStringLiteral("a7499")), QStringLiteral("A7499"));
    QCOMPARE(config.readEntry(QStringLiteral("B"), QStringLiteral("b9999")), QStringLiteral("B9999"));

    ZConfig::Changes changes;
    changes.set(QStringLiteral("A"), QStringLiteral("a4999"), QStringLiteral("changed"))
        .set(QStringLiteral("B"), QStringLiteral("new"), QStringLiteral("n"))
        .set(QStringLiteral("A"), QStringLiteral("a7499"), QStringLiteral("later"));
    QVERIFY(config.writeEntries(changes));
    const QByteArray after = readFile(m_file);
    QVERIFY(after.contains("a4999 = changed\n[B] first part\n"));
    QVERIFY(after.contains("b4999 = B4999\nnew = n\n[A]\na2500 = A2500\n"));
    QVERIFY(after.contains("a4999 = A4999\na5000 = A5000\n")); // the repeat stays as it was
    QVERIFY(after.contains("a7499 = later\n"));
    QCOMPARE(config.keyList(QStringLiteral("B")), QStringList(keysB.mid(0, perSection)) << QStringLiteral("new")
                                                                                    << keysB.mid(perSection));
    QCOMPARE(config.keyList(QStringLiteral("A")), keysA);
    QCOMPARE(after.size(), file.size() + qsizetype(sizeof("changed") - sizeof("A4999")) + qsizetype(sizeof("new = n\n") - 1)
                               + qsizetype(sizeof("later") - sizeof("A7499")));
}

QTEST_GUILESS_MAIN(TestZConfigHandWritten)
#include "tst_zconfighandwritten.moc"
