/*
 * Checks how identifiers of platform texts become words. PlatformTranslator settles on a language,
 * reads one catalogue file of "identifier = text" lines and answers translate() from it. What the
 * file lacks becomes the comment word, or stays the identifier when there is no comment. The tests
 * put files and settings under a HandsetRoot and set the locale variables through
 * LocaleEnvironment; both have to be in place before the translator is made or the language is
 * asked for.
 */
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
    void shippedCatalogueBesideProgram_data();
    void shippedCatalogueBesideProgram();
    void handsetCatalogueWins();
    void localeLanguage_data();
    void localeLanguage();
    void systemLanguage();
};

namespace {

// Sets the locale variables of one case and puts the old values back.
class LocaleEnvironment {
public:
    explicit LocaleEnvironment(const QList<QByteArray> &values)
    {
        // A list shorter than Names is allowed: value(i) gives a null array past its end, and that
        // variable is unset.
        for (int i = 0; i < Names.size(); ++i) {
            // Two entries are kept for each variable, the old value at 2 * i and a marker at 2 * i
            // + 1, so LANG, with i = 3, has 6 and 7. The marker tells a variable set to empty text
            // from one that was not set.
            m_old << qgetenv(Names.at(i)) << QByteArray(qEnvironmentVariableIsSet(Names.at(i)) ? "1" : "");
            // Tests for null, not for empty: an empty but non-null value sets the variable to
            // empty text, which is a case of its own.
            if (values.value(i).isNull())
                qunsetenv(Names.at(i));
            else
                qputenv(Names.at(i), values.at(i));
        }
    }
    // Runs on every way out of a test, also when a failed check returns early, so later cases see
    // the old environment.
    ~LocaleEnvironment()
    {
        for (int i = 0; i < Names.size(); ++i) {
            if (m_old.at(2 * i + 1).isEmpty())
                qunsetenv(Names.at(i));
            else
                qputenv(Names.at(i), m_old.at(2 * i));
        }
    }

    // The values given to the constructor follow this order.
    static inline const QList<const char *> Names = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

private:
    QList<QByteArray> m_old;
};

// A failed check in here returns from this function only: the test is marked as failed, but its
// caller goes on.
void putFile(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(bytes), bytes.size());
}

}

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
    // An entry without a value counts as missing, so the comment word is used.
    QTest::newRow("empty-catalogue-value") << true << QByteArray("TXT_RID_SOFTKEY_SELECT") << QByteArray("Select")
                                           << QStringLiteral("Select");
    QTest::newRow("no-catalogue") << false << QByteArray("TXT_RID_SOFTKEY_OPTIONS") << QByteArray("Options")
                                  << QStringLiteral("Options");
    // An identifier that no catalogue holds, not even the shipped ones.
    QTest::newRow("no-comment-keeps-id") << false << QByteArray("TXT_RID_NOT_SHIPPED") << QByteArray()
                                         << QStringLiteral("TXT_RID_NOT_SHIPPED");
    QTest::newRow("other-text-unchanged") << true << QByteArray("..") << QByteArray() << QStringLiteral("..");
    // The catalogue written below does hold a line for "Options", yet the text must come back
    // unchanged because it is not an identifier. Its comment is not used either.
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
    // A language shipped with no catalogue beside the test, so that only the
    // handset's own file can answer.
    const QByteArray language = "xx-test";
    if (withCatalogue) {
        const QString file = PlatformTranslator::catalogueFiles(language).constFirst();
        // Stops the test before it could write outside its own root.
        QVERIFY(file.startsWith(root.path() + QLatin1Char('/')));
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        // Closed at the end of this block, so the whole file is on disk when the translator reads
        // it.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The sample mixes both kinds of line end, an equals sign with and without spaces, an
        // empty value and a blank line. The string is split after \xbc because a hex escape takes
        // in every hex digit that follows, and the c of "ck" is one.
        out.write("# platform texts\r\n"
                  "TXT_RID_SOFTKEY_OPTIONS = Optionen\r\n"
                  "TXT_RID_SOFTKEY_BACK=Zur\xc3\xbc" "ck\n"
                  "TXT_RID_SOFTKEY_SELECT = \n"
                  "\n"
                  "Options = not an identifier\n");
    }
    // Made after the catalogue is in place (it is read once) and ahead of any other translator.
    auto translator = std::make_unique<PlatformTranslator>(language);
    // Must hold without a catalogue too, since installTranslator() returns false for a translator
    // that calls itself empty.
    QVERIFY(!translator->isEmpty());
    QVERIFY(QCoreApplication::installTranslator(translator.get()));
    // constData() of a null array points to an empty string, so the case without a comment has to
    // pass nullptr itself.
    const QString text = QCoreApplication::translate("fileDialog", source.constData(),
                                                     comment.isNull() ? nullptr : comment.constData());
    // Taken out before the comparison, which returns from the function when it fails.
    QCoreApplication::removeTranslator(translator.get());
    QCOMPARE(text, expected);
}

void TestPlatformTranslator::catalogueUnderHandsetRoot()
{
    HandsetRoot root;
    const QStringList files = PlatformTranslator::catalogueFiles("de-de");
    // The order is the order of preference: the handset's file for the language, the handset's
    // neutral file, then the file shipped beside the program.
    QCOMPARE(files.size(), 3);
    QCOMPARE(files.at(0), root.path() + QStringLiteral("/usr/share/handset/platform_texts_de-de.txt"));
    QCOMPARE(files.at(1), root.path() + QStringLiteral("/usr/share/handset/platform_texts.txt"));
    QCOMPARE(files.at(2), QCoreApplication::applicationDirPath() + QStringLiteral("/platform_texts_de-de.txt"));
    // A code that would lead out of the folder names no file of its own.
    for (const QByteArray &bad : {QByteArray("../../etc/passwd"), QByteArray(".."), QByteArray()})
        QCOMPARE(PlatformTranslator::catalogueFiles(bad),
                 QStringList{root.path() + QStringLiteral("/usr/share/handset/platform_texts.txt")});
}

// The catalogues shipped beside the programs (the tests run from the same
// folder) answer each language without any handset file.
void TestPlatformTranslator::shippedCatalogueBesideProgram_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QStringList>("expected"); // Options, Back, Yes, No, OK, Cancel
    QTest::newRow("en-us") << QByteArray("en-us")
                           << QStringList{"Options", "Back", "Yes", "No", "OK", "Cancel"};
    QTest::newRow("de-de") << QByteArray("de-de")
                           << QStringList{"Optionen", "Zurück", "Ja", "Nein", "OK", "Abbrechen"};
    QTest::newRow("fr-fr") << QByteArray("fr-fr") << QStringList{"Options", "Retour", "Oui", "Non", "OK", "Annuler"};
    QTest::newRow("es-es") << QByteArray("es-es")
                           << QStringList{"Opciones", "Atrás", "Sí", "No", "Aceptar", "Cancelar"};
}

void TestPlatformTranslator::shippedCatalogueBesideProgram()
{
    QFETCH(QByteArray, language);
    QFETCH(QStringList, expected);
    HandsetRoot root;
    PlatformTranslator translator(language);
    // The root holds no catalogue, so the first two candidates do not exist and the shipped file
    // must be the one read.
    QCOMPARE(translator.loadedFile(),
             QCoreApplication::applicationDirPath() + QStringLiteral("/platform_texts_") + QString::fromLatin1(language)
                 + QStringLiteral(".txt"));
    // The comment "x" is no word of any catalogue, so an identifier missing from a file would
    // stand out in the comparison.
    const QStringList texts = {
        translator.translate("c", "TXT_RID_SOFTKEY_OPTIONS", "x"), translator.translate("c", "TXT_RID_SOFTKEY_BACK", "x"),
        translator.translate("c", "TXT_RID_SOFTKEY_YES", "x"),     translator.translate("c", "TXT_RID_SOFTKEY_NO", "x"),
        translator.translate("c", "TXT_RID_SOFTKEY_OK", "x"),      translator.translate("c", "TXT_RID_SOFTKEY_CANCEL", "x"),
    };
    QCOMPARE(texts, expected);
}

// A handset's own platform catalogue stands before the shipped one, and its
// language-neutral file before the shipped catalogue too.
void TestPlatformTranslator::handsetCatalogueWins()
{
    HandsetRoot root;
    const QString folder = root.path() + QStringLiteral("/usr/share/handset/");
    putFile(folder + QStringLiteral("platform_texts.txt"), "TXT_RID_SOFTKEY_BACK = Generic\n");
    // A new translator is made for the check, after the file was written. The shipped German file
    // would have given "Zurück".
    QCOMPARE(PlatformTranslator("de-de").translate("c", "TXT_RID_SOFTKEY_BACK", "Back"), QStringLiteral("Generic"));
    // The exclamation mark tells the handset's text from the shipped one.
    putFile(folder + QStringLiteral("platform_texts_de-de.txt"), "TXT_RID_SOFTKEY_BACK = Zur\xc3\xbc" "ck!\n");
    // Catalogues are not merged: the shipped German file has "Ja" for Yes, but it does not fill
    // the gap in this one.
    PlatformTranslator german("de-de");
    QCOMPARE(german.translate("c", "TXT_RID_SOFTKEY_BACK", "Back"), QStringLiteral("Zurück!"));
    // The handset's file is the whole catalogue: what it lacks is the comment word.
    QCOMPARE(german.translate("c", "TXT_RID_SOFTKEY_YES", "Yes"), QStringLiteral("Yes"));
}

void TestPlatformTranslator::localeLanguage_data()
{
    // LANGUAGE, LC_ALL, LC_MESSAGES, LANG; a null value is unset.
    QTest::addColumn<QList<QByteArray>>("values");
    QTest::addColumn<QByteArray>("expected");
    // Null by default, which LocaleEnvironment takes as not set.
    const QByteArray unset;
    QTest::newRow("nothing-set") << QList<QByteArray>{unset, unset, unset, unset} << QByteArray("en-us");
    // Only the part before the underscore decides: "de_DE.UTF-8" gives "de", which stands for
    // de-de.
    QTest::newRow("lang-german") << QList<QByteArray>{unset, unset, unset, "de_DE.UTF-8"} << QByteArray("de-de");
    // Region and modifier are dropped, so Belgian French gets the one French catalogue.
    QTest::newRow("lang-modifier") << QList<QByteArray>{unset, unset, unset, "fr_BE@euro"} << QByteArray("fr-fr");
    QTest::newRow("lang-bare") << QList<QByteArray>{unset, unset, unset, "es"} << QByteArray("es-es");
    QTest::newRow("messages-before-lang") << QList<QByteArray>{unset, unset, "es_ES.UTF-8", "de_DE.UTF-8"}
                                          << QByteArray("es-es");
    QTest::newRow("all-before-messages") << QList<QByteArray>{unset, "fr_FR.UTF-8", "es_ES.UTF-8", "de_DE"}
                                         << QByteArray("fr-fr");
    QTest::newRow("language-first") << QList<QByteArray>{"de", "fr_FR.UTF-8", unset, unset} << QByteArray("de-de");
    // LANGUAGE is a list with colons. "ja" and "pt_BR" have no catalogue and are passed over,
    // "es_MX" gives es-es, and LC_ALL is not reached.
    QTest::newRow("language-list-skips-unknown") << QList<QByteArray>{"ja:pt_BR:es_MX", "de_DE", unset, unset}
                                                 << QByteArray("es-es");
    // When nothing in LANGUAGE fits, the locale variables decide, here LANG.
    QTest::newRow("language-unknown-falls-to-locale") << QList<QByteArray>{"ja", unset, unset, "fr_FR"}
                                                      << QByteArray("fr-fr");
    // Variables set to empty text are passed over like unset ones, so LANG decides.
    QTest::newRow("empty-is-unset") << QList<QByteArray>{"", "", "", "de_CH.UTF-8"} << QByteArray("de-de");
    // The first locale set is the locale, even one without a catalogue.
    QTest::newRow("c-locale") << QList<QByteArray>{unset, "C.UTF-8", unset, "de_DE"} << QByteArray("en-us");
    // A locale without a catalogue gives English, while an unknown entry in LANGUAGE is passed
    // over.
    QTest::newRow("japanese-locale") << QList<QByteArray>{unset, unset, unset, "ja_JP.UTF-8"} << QByteArray("en-us");
    QTest::newRow("upper-case") << QList<QByteArray>{unset, unset, unset, "DE_de"} << QByteArray("de-de");
    // The whole language code is compared: "dex" begins with "de" but is not German.
    QTest::newRow("not-a-prefix") << QList<QByteArray>{unset, unset, unset, "dex_DE"} << QByteArray("en-us");
}

void TestPlatformTranslator::localeLanguage()
{
    QFETCH(QList<QByteArray>, values);
    QFETCH(QByteArray, expected);
    HandsetRoot root;
    // Lives to the end of the function, so both calls below see the same variables.
    LocaleEnvironment environment(values);
    QCOMPARE(PlatformTranslator::localeLanguage(), expected);
    // Without a system configuration the locale is the system language.
    QCOMPARE(PlatformTranslator::systemLanguage(), expected);
}

// A handset's system configuration names the language whatever the locale says.
void TestPlatformTranslator::systemLanguage()
{
    HandsetRoot root;
    // French differs from the Spanish set below and from the English default, so each answer shows
    // where it came from.
    LocaleEnvironment environment({QByteArray(), QByteArray(), QByteArray(), "fr_FR.UTF-8"});
    QCOMPARE(PlatformTranslator::systemLanguage(), QByteArray("fr-fr"));
    root.setLanguage("es-es");
    // The same call gave fr-fr a moment ago, so the language must be looked up again each time and
    // not remembered.
    QCOMPARE(PlatformTranslator::systemLanguage(), QByteArray("es-es"));
    // Made without a language, the translator takes the system's.
    QCOMPARE(PlatformTranslator().language(), QByteArray("es-es"));
    // The root has no catalogue, so this word comes from the Spanish file beside the program.
    QCOMPARE(PlatformTranslator().translate("c", "TXT_RID_SOFTKEY_BACK", "Back"), QStringLiteral("Atrás"));
    // A configuration without the line leaves the choice to the locale.
    putFile(root.platformPath(QStringLiteral("/ezxlocal/download/appwrite/setup/ezx_system.cfg")),
              "[SYS_SYSTEM]\nDateFormat = DD-MM-YYYY\n");
    QCOMPARE(PlatformTranslator::systemLanguage(), QByteArray("fr-fr"));
}

// Makes the application object before the tests run; installTranslator() and applicationDirPath()
// need it.
QTEST_MAIN(TestPlatformTranslator)
#include "tst_platformtranslator.moc"
