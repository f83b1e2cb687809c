/*
 * Checks which limits MediumTraits reports for a medium: file size, owners and modes, links and
 * the names it takes. One test asks about real folders, an ordinary temporary one and a mounted
 * FAT card, and skips the card when none can be mounted. The others feed mount type names and file
 * names straight in, so they need no medium.
 */
#include "fatcard.h"
#include "mediumtraits.h"

#include <QTemporaryDir>
#include <QTest>

// What a paste may put on a medium: a memory card is FAT, the rest ordinary.
class TestMediumTraits : public QObject {
    Q_OBJECT

private slots:
    void knowsAFatCard();
    void mountTypes_data();
    void mountTypes();
    void fatNames_data();
    void fatNames();
};

void TestMediumTraits::knowsAFatCard()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const MediumTraits here = MediumTraits::of(QFile::encodeName(dir.path()));
    QVERIFY(!here.isFat());
    QVERIFY(here.keepsOwnersAndModes());
    // No value means no limit, unlike the card below.
    QVERIFY(!here.largestFile());
    // The fallback of -1 makes a missing answer fail as well; a path that doesn't exist gives no
    // answer at all.
    QVERIFY(MediumTraits::freeBytes(QFile::encodeName(dir.path())).value_or(-1) > 0);
    QVERIFY(!MediumTraits::freeBytes(QFile::encodeName(dir.path() + "/missing")));

    TestSupport::FatCard card(dir.path());
    // Mounting may not be possible here, so the ordinary folder is checked first and still counts.
    if (!card.isMounted())
        QSKIP(qPrintable("no FAT card to try: " + card.error()));
    const MediumTraits fat = MediumTraits::of(QFile::encodeName(card.path()));
    QCOMPARE(fat.kind(), MediumTraits::Kind::Fat);
    QVERIFY(!fat.keepsOwnersAndModes());
    QVERIFY(!fat.holdsSymlinks());
    QVERIFY(fat.namesIgnoreCase());
    // 2^32 - 1, the most a 32-bit size field can hold.
    QCOMPARE(fat.largestFile().value_or(0), Q_INT64_C(4294967295));
    const qint64 free = MediumTraits::freeBytes(QFile::encodeName(card.path())).value_or(-1);
    // The bounds are 16777216 and 33554432 bytes, a range because the file system takes some of
    // the card for itself.
    QVERIFY2(free > 16 * 1024 * 1024 && free <= 32 * 1024 * 1024, qPrintable(QString::number(free)));
    // A folder on the card is the card too.
    QVERIFY(QDir(card.path()).mkdir("DCIM"));
    QVERIFY(MediumTraits::of(QFile::encodeName(card.path() + "/DCIM")).isFat());
}

void TestMediumTraits::mountTypes_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<int>("kind");
    const int ordinary = int(MediumTraits::Kind::Ordinary), fat = int(MediumTraits::Kind::Fat),
              exfat = int(MediumTraits::Kind::ExFat);
    QTest::newRow("kernel-vfat") << QByteArray("vfat") << fat;
    QTest::newRow("kernel-msdos") << QByteArray("msdos") << fat;
    QTest::newRow("fusefat") << QByteArray("fuse.fusefat") << fat;
    QTest::newRow("kernel-exfat") << QByteArray("exfat") << exfat;
    QTest::newRow("fuse-exfat") << QByteArray("fuse.exfat") << exfat;
    QTest::newRow("ext4") << QByteArray("ext4") << ordinary;
    QTest::newRow("other-fuse") << QByteArray("fuse.sshfs") << ordinary;
    // An empty type falls back to ordinary, with no FAT limits.
    QTest::newRow("unknown") << QByteArray() << ordinary;
}

void TestMediumTraits::mountTypes()
{
    QFETCH(QByteArray, type);
    QFETCH(int, kind);
    QCOMPARE(int(MediumTraits::kindOfMountType(type)), kind);
}

void TestMediumTraits::fatNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("onFat");
    QTest::addColumn<bool>("elsewhere");
    QTest::newRow("plain") << QByteArray("photo 01.jpg") << true << true;
    QTest::newRow("accents") << QByteArray("caf\xc3\xa9.txt") << true << true;
    // One row for each refused character, each placed between two letters so that its position
    // plays no part.
    for (const char c : QByteArray("\"*:<>?\\|"))
        QTest::addRow("refused-%c", c) << (QByteArray("a") + c + "b") << false << true;
    QTest::newRow("newline") << QByteArray("a\nb") << false << true;
    // A dot is refused at the end of a name but accepted at the start, as "leading-dot" shows.
    QTest::newRow("trailing-dot") << QByteArray("notes.") << false << true;
    QTest::newRow("trailing-blank") << QByteArray("notes ") << false << true;
    QTest::newRow("leading-dot") << QByteArray(".hidden") << true << true;
}

void TestMediumTraits::fatNames()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, onFat);
    QFETCH(bool, elsewhere);
    QCOMPARE(MediumTraits::ofKind(MediumTraits::Kind::Fat).takesName(name), onFat);
    // exFAT is held to the same answers as FAT, so one column serves both.
    QCOMPARE(MediumTraits::ofKind(MediumTraits::Kind::ExFat).takesName(name), onFat);
    QCOMPARE(MediumTraits::ofKind(MediumTraits::Kind::Ordinary).takesName(name), elsewhere);
}

QTEST_GUILESS_MAIN(TestMediumTraits)
#include "tst_mediumtraits.moc"
