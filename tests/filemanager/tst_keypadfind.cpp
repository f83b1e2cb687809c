// Finding a name by its first letters without the window: the keys each
// stand for, folding case and accents, and the binary searches over sorted
// rows against a plain scan of every name.
#include "keypadfind.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

namespace {

// A character that has no key stops the whole test program through qFatal, because it means the
// test's own input is wrong. The callers therefore get back a key that keyOfText() has filled in.
KeypadFind::Key keyOf(const QString &typed)
{
    KeypadFind::Key key;
    if (!KeypadFind::keyOfText(typed, &key))
        qFatal("no key for %s", qPrintable(typed));
    return key;
}

// Each character of `typed` pressed in turn (a surrogate pair is one).
void pressAll(KeypadFind &find, const QString &typed)
{
    // U+10428 is held as two UTF-16 units, so width is 2 and both go into one press. Taken one
    // unit at a time, the halves would be lone surrogates, which keysOfText() expects to have no
    // key, and keyOf() would stop the run.
    for (qsizetype at = 0; at < typed.size();) {
        const qsizetype width = typed.at(at).isHighSurrogate() ? 2 : 1;
        find.press(keyOf(typed.mid(at, width)));
        at += width;
    }
}

// Rows as a listing has them: row 0 is "..", then each group sorted.
struct Rows {
    // The index is the row number, so the names must stay in the order that groups describes.
    QStringList names;
    // First row and number of rows of each sorted run. Three folders and two files give {1, 3} and
    // {4, 2}; row 0 belongs to no group.
    std::vector<KeypadFind::Group> groups;

    Rows(QStringList folders, QStringList files)
    {
        // QString's own order compares UTF-16 units, so "Z" comes before "a" and an accented
        // letter comes after "z". Names that fold to the same letters can thus lie far apart
        // within one group.
        std::sort(folders.begin(), folders.end());
        std::sort(files.begin(), files.end());
        names << QStringLiteral("..") << folders << files;
        // A group without names is left out rather than stored with length 0. The start of the
        // files still holds then: with no folders it is 1 + 0.
        if (!folders.isEmpty())
            groups.push_back({1, int(folders.size())});
        if (!files.isEmpty())
            groups.push_back({1 + int(folders.size()), int(files.size())});
    }
    // The function keeps a pointer to this object and returns views into names, so it may be used
    // only while these Rows live and names is unchanged. The second parameter stays unused because
    // the text is already in memory.
    KeypadFind::NameAt nameAt() const
    {
        return [this](int row, QString &) -> QStringView { return names.at(row); };
    }
    // What find() must give: the first row after `after` whose name matches, round to the first.
    int scan(const KeypadFind &find, int after) const
    {
        // The first pass takes rows behind `after`, the second starts again at row 1 and may reach
        // `after` itself. With matches in rows 2 and 5, after = 2 gives 5 and after = 5 gives 2; a
        // lone match in row 2 gives 2 again. Row 0 is not tried, so ".." is never an answer.
        for (int pass = 0; pass < 2; ++pass) {
            for (int row = 1; row < names.size(); ++row) {
                if ((pass == 1 || row > after) && find.matches(names.at(row)))
                    return row;
            }
        }
        return -1;
    }
};

}

class TestKeypadFind : public QObject {
    Q_OBJECT
private slots:
    void keysOfText_data();
    void keysOfText();
    void matching_data();
    void matching();
    void repeatAndNarrow();
    void searchAgreesWithScan();
};

void TestKeypadFind::keysOfText_data()
{
    // The digit column counts only in rows where isKey is true; in the others its false is a
    // filler.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("isKey");
    QTest::addColumn<bool>("digit");
    QTest::newRow("digit") << "7" << true << true;
    QTest::newRow("latin-letter") << "q" << true << false;
    QTest::newRow("cyrillic-letter") << "ж" << true << false;
    QTest::newRow("sign") << "_" << true << false;
    QTest::newRow("letter-beyond-first-plane") << QString::fromUcs4(U"\U00010428") << true << false;
    QTest::newRow("blank") << " " << false << false;
    QTest::newRow("control") << "\t" << false << false;
    QTest::newRow("two-characters") << "ab" << false << false;
    // A low surrogate with no high one before it is half a character, so it must be refused
    // although it is a single QChar.
    QTest::newRow("lone-surrogate") << QString(QChar(0xdc80)) << false << false;
}

void TestKeypadFind::keysOfText()
{
    QFETCH(QString, typed);
    QFETCH(bool, isKey);
    QFETCH(bool, digit);
    KeypadFind::Key key;
    QCOMPARE(KeypadFind::keyOfText(typed, &key), isKey);
    // The kind is looked at only after keyOfText() has succeeded, since only then is the key
    // expected to be filled in.
    if (isKey)
        QCOMPARE(key.kind == KeypadFind::KeyKind::Digit, digit);
}

void TestKeypadFind::matching_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");

    QTest::newRow("2-takes-a") << "2" << "apple" << true;
    QTest::newRow("2-takes-capital-c") << "2" << "Cherry" << true;
    QTest::newRow("2-takes-itself") << "2" << "2024.jpg" << true;
    QTest::newRow("2-not-d") << "2" << "date" << false;
    QTest::newRow("7-takes-s") << "7" << "song" << true;
    QTest::newRow("9-takes-z") << "9" << "zebra" << true;
    QTest::newRow("3-takes-accented-capital") << "3" << "École" << true;
    QTest::newRow("3-takes-decomposed-accent") << "3" << QString::fromUtf8("e\xcc\x81t\xc3\xa9") << true;
    // The name is e, a combining acute, then t. The mark takes no key press of its own: 3 stands
    // for the e and 8 goes straight on to the t.
    QTest::newRow("38-past-the-mark") << "38" << QString::fromUtf8("e\xcc\x81t\xc3\xa9") << true;
    QTest::newRow("2-takes-fullwidth") << "2" << QString::fromUtf8("\xef\xbd\x81pp") << true;
    QTest::newRow("3-takes-ligature") << "3" << QString::fromUtf8("\xef\xac\x81le") << true;   // "ﬁ" is f + i
    QTest::newRow("digit-not-cyrillic") << "2" << "абв" << false;
    QTest::newRow("digit-not-punctuation") << "1" << "_notes" << false;
    QTest::newRow("1-takes-itself") << "1" << "1st" << true;
    QTest::newRow("0-takes-itself") << "0" << "007" << true;
    QTest::newRow("26-narrows") << "26" << "among" << true;
    QTest::newRow("26-second-letter-wrong") << "26" << "apple" << false;
    // Keys 2 and 6 fit "am", but the 3 has no letter left to stand for, so the name fails as a
    // whole.
    QTest::newRow("longer-than-name") << "263" << "am" << false;
    QTest::newRow("letter-any-case") << "a" << "Apple" << true;
    QTest::newRow("letters-in-order") << "ab" << "Abacus" << true;
    QTest::newRow("letters-wrong-second") << "ab" << "apple" << false;
    // Folding works on the typed side too: É is reduced to e before it is compared.
    QTest::newRow("typed-accent-finds-plain") << "É" << "eagle" << true;
    QTest::newRow("cyrillic-letter") << "я" << "Яблоко" << true;
    QTest::newRow("greek-final-sigma") << "σ" << "ςx" << true;
    QTest::newRow("sign-finds-itself") << "." << ".config" << true;
    QTest::newRow("beyond-first-plane-case") << QString::fromUcs4(U"\U00010428") << QString::fromUcs4(U"\U00010400x")
                                             << true;
    // The unpaired surrogate keeps its place as the first character, so the search must not skip
    // it and let the 2 match the "a" behind it.
    QTest::newRow("stray-byte-no-letter") << "2" << QString(QChar(0xdce9)) + "a" << false;
}

void TestKeypadFind::matching()
{
    QFETCH(QString, typed);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    // The only name is a file in row 1, and the search starts behind row 0, so the answer can only
    // be 1 or -1.
    KeypadFind find;
    pressAll(find, typed);
    QCOMPARE(find.matches(name), matches);
    // The search over rows gives the same answer as the name alone.
    const Rows rows({}, {name});
    QCOMPARE(find.find(rows.groups, rows.nameAt(), 0), matches ? 1 : -1);
}

void TestKeypadFind::repeatAndNarrow()
{
    KeypadFind find;
    QVERIFY(find.isEmpty());
    // A press of the key just taken adds nothing and reports Repeated; another key lengthens what
    // was typed. The five presses 2, 2, 6, 6, a thus leave "26a", which fits "coat": c on 2, o on
    // 6, then the letter a itself.
    QCOMPARE(find.press(keyOf("2")), KeypadFind::Step::Narrowed);
    QCOMPARE(find.press(keyOf("2")), KeypadFind::Step::Repeated);
    QCOMPARE(find.press(keyOf("6")), KeypadFind::Step::Narrowed);
    QCOMPARE(find.press(keyOf("6")), KeypadFind::Step::Repeated);
    QCOMPARE(find.press(keyOf("a")), KeypadFind::Step::Narrowed);
    QCOMPARE(find.typed(), QString("26a"));
    QVERIFY(find.matches(QString("coat")));
    find.clear();
    QVERIFY(find.isEmpty());
    // With nothing typed there is no match, even though a row exists. Both temporary Rows last
    // until the call has finished, which the views from nameAt() depend on.
    QCOMPARE(find.find(Rows({}, {"coat"}).groups, Rows({}, {"coat"}).nameAt(), 0), -1);
}

// Random names from letters that sort apart but fold together (capitals,
// accents precomposed and decomposed, width forms), digits, signs, other
// scripts, stray bytes and letters beyond the first plane: every search
// from every row gives what a plain scan of all names gives.
void TestKeypadFind::searchAgreesWithScan()
{
    const QStringList pieces = {
        "a", "A", "b", "c", "C", "m", "n", "o", "O", "e", "E", "z",
        QString::fromUtf8("\xc3\xa1"), QString::fromUtf8("\xc3\x81"), QString::fromUtf8("\xc3\xa9"),
        QString::fromUtf8("\xcc\x81"), QString::fromUtf8("\xcc\x88"), QString::fromUtf8("\xef\xbd\x8d"),
        "2", "6", "0", "_", ".", " ", "я", "Я", QString(QChar(0xdce9)), QString::fromUcs4(U"\U00010400"),
        QString::fromUcs4(U"\U00010428"), "ж", QString::fromUtf8("\xe6\x97\xa5"),
    };
    // "33" is the same key twice, which press() treats as a repeat, so it searches like "3".
    const QStringList typings = {"2", "6", "26", "62", "20", "a", "am", "A", "á", "é", "3", "33", "e", "я", "Я",
                                 QString::fromUcs4(U"\U00010428"), "_", ".", "0", "263", "mo", "9", "ж"};
    // The fixed seed gives the same names on each run, so a failure can be repeated.
    QRandomGenerator random(20261225);
    for (int round = 0; round < 40; ++round) {
        QStringList folders, files;
        const int count = 1 + int(random.bounded(300));
        QSet<QString> seen;
        for (int i = 0; i < count; ++i) {
            QString name;
            const int length = 1 + int(random.bounded(4));
            for (int k = 0; k < length; ++k)
                name += pieces.at(int(random.bounded(int(pieces.size()))));
            // Short names often come up twice. Skipping the second keeps names unique across both
            // groups, so there may be fewer rows than count.
            if (seen.contains(name))
                continue;
            seen.insert(name);
            (random.bounded(3) == 0 ? folders : files) << name;
        }
        const Rows rows(folders, files);
        for (const QString &typed : typings) {
            KeypadFind find;
            pressAll(find, typed);
            // Starting rows run from 0 to the last one, where the search has nothing ahead and
            // must wrap round at once.
            for (int after = 0; after < rows.names.size(); ++after) {
                const int expected = rows.scan(find, after);
                const int found = find.find(rows.groups, rows.nameAt(), after);
                // The message joins all the names, so it is built only on a mismatch and not for
                // each of the many comparisons.
                if (found != expected) {
                    QFAIL(qPrintable(QString("typed %1 after row %2: found %3, a scan finds %4 (%5)")
                                         .arg(typed)
                                         .arg(after)
                                         .arg(found >= 0 ? rows.names.at(found) : QString("none"))
                                         .arg(expected >= 0 ? rows.names.at(expected) : QString("none"))
                                         .arg(rows.names.join("|"))));
                }
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestKeypadFind)
#include "tst_keypadfind.moc"
