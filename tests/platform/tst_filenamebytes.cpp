#include "filenamebytes.h"

#include <QRandomGenerator>
#include <QTest>

// Names as bytes: every byte string maps to a string and back unchanged, and
// the readable form spells exactly the bytes that can't be shown.
class TestFileNameBytes : public QObject {
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void everyByteStringRoundTrips();
};

void TestFileNameBytes::names_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("readable");
    QTest::addColumn<bool>("stray");

    QTest::newRow("ascii") << QByteArray("notes.txt") << "notes.txt" << false;
    QTest::newRow("utf8") << QByteArray("\xc3\x84pfel \xe6\x97\xa5 \xf0\x9f\x98\x80") << QString::fromUtf8("\xc3\x84pfel \xe6\x97\xa5 \xf0\x9f\x98\x80") << false;
    QTest::newRow("latin1") << QByteArray("caf\xe9.jpg") << "caf\\xE9.jpg" << true;
    QTest::newRow("overlong-slash") << QByteArray("\xc0\xaf") << "\\xC0\\xAF" << true;
    QTest::newRow("encoded-surrogate") << QByteArray("\xed\xa0\x80") << "\\xED\\xA0\\x80" << true;
    QTest::newRow("cut-off") << QByteArray("cut\xe2\x82") << "cut\\xE2\\x82" << true;
    QTest::newRow("beyond-unicode") << QByteArray("\xf4\x90\x80\x80") << "\\xF4\\x90\\x80\\x80" << true;
    QTest::newRow("newline-and-tab") << QByteArray("two\nlines\t") << "two\\x0Alines\\x09" << false;
    QTest::newRow("backslash-stays") << QByteArray("a\\xE9") << "a\\xE9" << false;
}

void TestFileNameBytes::names()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, readable);
    QFETCH(bool, stray);
    const QString name = Handset::decodeFileName(bytes);
    QCOMPARE(Handset::encodeFileName(name), bytes);
    QCOMPARE(Handset::hasStrayBytes(name), stray);
    QCOMPARE(Handset::readableFileName(name), readable);
    // What is valid UTF-8 decodes as Qt decodes it.
    if (!stray)
        QCOMPARE(name, QString::fromUtf8(bytes));
}

void TestFileNameBytes::everyByteStringRoundTrips()
{
    // So no two byte strings can share a string either.
    QRandomGenerator random(1234);
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes(int(random.bounded(1, 12)), Qt::Uninitialized);
        for (char &c : bytes)
            c = char(random.bounded(1, 256));
        const QString name = Handset::decodeFileName(bytes);
        QCOMPARE(Handset::encodeFileName(name), bytes);
    }
}

QTEST_APPLESS_MAIN(TestFileNameBytes)
#include "tst_filenamebytes.moc"
