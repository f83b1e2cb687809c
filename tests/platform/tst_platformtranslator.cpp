#include "platformtranslator.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <memory>

using namespace TestSupport;

class TestPlatformTranslator : public QObject {
    Q_OBJECT

private slots:
    void translations_data();
    void translations();
    void catalogueUnderHandsetRoot();
};

void TestPlatformTranslator::translations_data()
{
    QTest::addColumn<bool>("withCatalogue");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("comment");
    QTest::addColumn<QString>("expected");

    QTest::newRow("catalogue-text") << true << QByteArray("TXT_RID_SOFTKEY_OPTIONS") << QByteArray("Options")
                                    << QStringLiteral("Optionen");
    QTest::newRow("catalogue-utf8") << true << QByteArray("TXT_RID_SOFTKEY_BACK") << QByteArray("Back")
                                    << QStringLiteral("Zurück");
    QTest::newRow("not-in-catalogue") << true << QByteArray("TXT_RID_OPTION_CANCEL") << QByteArray("Cancel")
                                      << QStringLiteral("Cancel");
    QTest::newRow("empty-catalogue-value") << true << QByteArray("TXT_RID_SOFTKEY_SELECT") << QByteArray("Select")
                                           << QStringLiteral("Select");
    QTest::newRow("no-catalogue") << false << QByteArray("TXT_RID_SOFTKEY_OPTIONS") << QByteArray("Options")
                                  << QStringLiteral("Options");
    QTest::newRow("no-comment-keeps-id") << false << QByteArray("TXT_RID_SOFTKEY_OPTIONS") << QByteArray()
                                         << QStringLiteral("TXT_RID_SOFTKEY_OPTIONS");
    QTest::newRow("other-text-unchanged") << true << QByteArray("..") << QByteArray() << QStringLiteral("..");
    QTest::newRow("other-with-comment-unchanged") << true << QByteArray("Options") << QByteArray("TXT_RID")
                                                  << QStringLiteral("Options");
}

void TestPlatformTranslator::translations()
{
    QFETCH(bool, withCatalogue);
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, comment);
    QFETCH(QString, expected);

    HandsetRoot root;
    QVERIFY(root.isValid());
    if (withCatalogue) {
        const QString file = PlatformTranslator::catalogueFile();
        QVERIFY(file.startsWith(root.path() + QLatin1Char('/')));
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("# platform texts\r\n"
                  "TXT_RID_SOFTKEY_OPTIONS = Optionen\r\n"
                  "TXT_RID_SOFTKEY_BACK=Zur\xc3\xbc" "ck\n"
                  "TXT_RID_SOFTKEY_SELECT = \n"
                  "\n"
                  "Options = not an identifier\n");
    }
    // Made after the catalogue is in place (it is read once) and ahead of any other translator.
    auto translator = std::make_unique<PlatformTranslator>();
    QVERIFY(!translator->isEmpty());
    QVERIFY(QCoreApplication::installTranslator(translator.get()));
    const QString text = QCoreApplication::translate("fileDialog", source.constData(),
                                                     comment.isNull() ? nullptr : comment.constData());
    QCoreApplication::removeTranslator(translator.get());
    QCOMPARE(text, expected);
}

void TestPlatformTranslator::catalogueUnderHandsetRoot()
{
    HandsetRoot root;
    QCOMPARE(PlatformTranslator::catalogueFile().left(root.path().size()), root.path());
}

QTEST_MAIN(TestPlatformTranslator)
#include "tst_platformtranslator.moc"
