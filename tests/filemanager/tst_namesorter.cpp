// The sort that runs while a folder is read: whatever the number of names,
// the chunks and runs they fall into, the names whose first fifteen or sixteen
// bytes are the same and the very long ones, the spans come out in QString's
// order, with and without the sorting thread.
#include "namesorter.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cstring>

Q_DECLARE_METATYPE(NameSorter::Threads)

class TestNameSorter : public QObject {
    Q_OBJECT

private slots:
    void sortsAsQString_data();
    void sortsAsQString();
};

namespace {

// A name in ASCII is its own key.
NameEntry entryFor(const QString &names, qsizetype offset, qsizetype length)
{
    uchar key[16] = {};
    for (qsizetype i = 0; i < std::min<qsizetype>(length, 16); ++i)
        key[i] = uchar(names.at(offset + i).unicode());
    NameEntry entry;
    entry.head = qFromBigEndian<quint64>(key);
    entry.tail = qFromBigEndian<quint64>(key + 8);
    entry.offset = quint32(offset);
    entry.length = quint32(length);
    return entry;
}

QString randomName(QRandomGenerator &random, int i)
{
    // Beginnings of up to and beyond sixteen bytes, so that many names share
    // their key and differ only after it, or only in their length.
    static const char *const beginnings[] = {"", "a", "Photo_", "abcdefghijklmno", "abcdefghijklmnop",
                                             "abcdefghijklmnopq", "ZZZZZZZZZZZZZZZZZZZZZZZZ"};
    QString name = QString::fromLatin1(beginnings[random.bounded(7)]);
    const int more = int(random.bounded(4));
    for (int k = 0; k < more; ++k)
        name += QChar(char16_t(0x20 + random.bounded(0x5f)));
    // Now and then longer than a name of 255 bytes can be here, as another
    // file system may give.
    if (random.bounded(50) == 0)
        name += QString(250 + int(random.bounded(20)), QLatin1Char('L'));
    // Unique, as in a folder.
    return name + QString::number(i, 36);
}

}

void TestNameSorter::sortsAsQString_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<NameSorter::Threads>("threads");
    const std::pair<const char *, NameSorter::Threads> modes[] = {
        {"sorting thread", NameSorter::Threads::Background}, {"reader only", NameSorter::Threads::None}};
    for (const auto &[name, threads] : modes) {
        for (const int count : {0, 1, 17, int(NameSorter::ChunkSize), int(NameSorter::ChunkSize) + 1,
                                int(NameSorter::LongestRun) * 2 + 12345}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 names, %2").arg(count).arg(QLatin1String(name))))
                << count << threads;
        }
    }
}

void TestNameSorter::sortsAsQString()
{
    QFETCH(int, count);
    QFETCH(NameSorter::Threads, threads);
    QRandomGenerator random(quint32(count) * 7 + 1);
    QString names;
    QStringList expected[2];
    NameSorter sorter(2, threads);
    for (int i = 0; i < count; ++i) {
        const QString name = randomName(random, i);
        const qsizetype offset = names.size();
        names += name;
        // One in ten to the first list, as folders are among the files.
        const int list = i % 10 == 0 ? 0 : 1;
        expected[list] << name;
        sorter.add(list, entryFor(names, offset, name.size()));
    }
    sorter.finish(names);
    for (int list = 0; list < 2; ++list) {
        std::sort(expected[list].begin(), expected[list].end());
        QStringList got;
        for (const ZTextSpan &span : sorter.spans(list))
            got << names.mid(span.offset, span.length);
        QCOMPARE(got.size(), expected[list].size());
        if (got != expected[list]) {
            const auto at = std::mismatch(got.begin(), got.end(), expected[list].begin());
            QFAIL(qPrintable(QStringLiteral("list %1 differs at %2: '%3' where '%4' belongs")
                                 .arg(list)
                                 .arg(at.first - got.begin())
                                 .arg(*at.first, *at.second)));
        }
    }
}

QTEST_GUILESS_MAIN(TestNameSorter)
#include "tst_namesorter.moc"
