/*
 * Checks how texts are looked up by key in a catalogue file whose name is the program path, an
 * underscore, a language code and ".lng". The tests lay out a temporary handset root, with the
 * system configuration that picks the language and the catalogue itself, then ask for keys and
 * compare both the text and the lines written to stderr. Files have to be in place before the
 * first lookup, as a catalogue object does not read them again later. The capture is opened before
 * the catalogue is made, so that messages from loading are seen as well as those from lookups.
 */
#include "languagecatalogue.h"

#include "fmtest.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <sys/stat.h>

using FmTest::StderrCapture;

class TestLanguageCatalogue : public QObject {
    Q_OBJECT
private slots:
    void lookup_data();
    void lookup();
    void relativeProgramPath();
    void longNamesAndValues();
    void loadsOnce();
    void noProgramPath();
    void shippedCatalogues_data();
    void shippedCatalogues();
    void oddFilesReadAsMissing_data();
    void oddFilesReadAsMissing();

private:
    // Writes the system configuration under the handset root (a null text: none).
    static void setConfig(const TestSupport::HandsetRoot &root, const QByteArray &text);
};

// The old file goes first, so a null text leaves no configuration at all, while an empty but
// non-null text writes a file of zero bytes.
void TestLanguageCatalogue::setConfig(const TestSupport::HandsetRoot &root, const QByteArray &text)
{
    const QString path = root.platformPath(QStringLiteral("/ezxlocal/download/appwrite/setup/ezx_system.cfg"));
    QFile::remove(path);
    if (!text.isNull()) {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(FmTest::writeFile(path, text));
    }
}

void TestLanguageCatalogue::lookup_data()
{
    // Null and empty differ in these columns: QByteArray() means the file is not written,
    // QByteArray("") means it is written with nothing in it.
    QTest::addColumn<QByteArray>("config");          // null: no system configuration file
    QTest::addColumn<QByteArray>("catalogueName");   // null: no catalogue file
    QTest::addColumn<QByteArray>("catalogueText");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QByteArrayList>("messages");    // "%1" stands for the catalogue's path

    const QByteArray de = "LanguageType = de-de\n";
    // The path is known only once the root exists, so lookup() puts it in place of %1 before
    // comparing.
    const QByteArray read = "liblc --debug--: read lngfile '%1'";
    auto keyError = [](const QByteArray &key) { return "liblc --debug--: error get key '" + key + "'"; };

    // Lines with other settings are passed over and the first LanguageType decides, so fr-fr
    // further down has no effect.
    QTest::newRow("language-from-config")
        << QByteArray("Other = 1\n" + de + "LanguageType = fr-fr\n") << QByteArray("fm_de-de.lng")
        << QByteArray("FT_QUIT = Beenden\n") << QByteArray("FT_QUIT") << "Beenden" << QByteArrayList{read};
    QTest::newRow("no-config-reads-en-us")
        << QByteArray() << QByteArray("fm_en-us.lng") << QByteArray("FT_QUIT = Quit\n")
        << QByteArray("FT_QUIT") << "Quit" << QByteArrayList{read};
    // Each line breaks the form "LanguageType = code" in its own way: no blanks, two blanks before
    // the sign, a blank in front. None counts, so the language falls back to en-us.
    QTest::newRow("config-line-needs-exact-spacing")
        << QByteArray("LanguageType=de-de\nLanguageType  = fr-fr\n LanguageType = it-it\n")
        << QByteArray("fm_en-us.lng") << QByteArray("FT_QUIT = Quit\n") << QByteArray("FT_QUIT") << "Quit"
        << QByteArrayList{read};
    // FT_COPY is the start of FT_COPY_HERE, but what follows it there is "_HERE" and not " = ", so
    // the line does not answer. A key that is not found comes back as its own text, with one
    // message.
    QTest::newRow("longer-key-does-not-answer")
        << de << QByteArray("fm_de-de.lng") << QByteArray("FT_COPY_HERE = Hier\n") << QByteArray("FT_COPY")
        << "FT_COPY" << QByteArrayList{read, keyError("FT_COPY")};
    // The length is given because a plain C string would end at the NUL: 20 bytes up to "de-de",
    // the NUL, "junk" and the line end make 26. The code must stop at the NUL, or the file name
    // would not be fm_de-de.lng.
    QTest::newRow("language-code-ends-at-nul")
        << QByteArray("LanguageType = de-de\0junk\n", 26) << QByteArray("fm_de-de.lng")
        << QByteArray("FT_QUIT = Beenden\n") << QByteArray("FT_QUIT") << "Beenden" << QByteArrayList{read};
    QTest::newRow("no-blanks-around-equals")
        << de << QByteArray("fm_de-de.lng") << QByteArray("FT_QUIT=Beenden\n") << QByteArray("FT_QUIT")
        << "FT_QUIT" << QByteArrayList{read, keyError("FT_QUIT")};
    QTest::newRow("blank-before-key")
        << de << QByteArray("fm_de-de.lng") << QByteArray(" FT_QUIT = Beenden\n") << QByteArray("FT_QUIT")
        << "FT_QUIT" << QByteArrayList{read, keyError("FT_QUIT")};
    QTest::newRow("two-blanks-before-equals")
        << de << QByteArray("fm_de-de.lng") << QByteArray("FT_QUIT  = Beenden\n") << QByteArray("FT_QUIT")
        << "FT_QUIT" << QByteArrayList{read, keyError("FT_QUIT")};
    QTest::newRow("first-entry-wins")
        << de << QByteArray("fm_de-de.lng") << QByteArray("FT_QUIT = Eins\nFT_QUIT = Zwei\n")
        << QByteArray("FT_QUIT") << "Eins" << QByteArrayList{read};
    // The first line with the key settles the search even when its value is empty. The result is
    // the key and an error message, not "Zwei" from the next line.
    QTest::newRow("empty-value-is-missing-and-hides-later-lines")
        << de << QByteArray("fm_de-de.lng") << QByteArray("FT_QUIT = \nFT_QUIT = Zwei\n")
        << QByteArray("FT_QUIT") << "FT_QUIT" << QByteArrayList{read, keyError("FT_QUIT")};
    // Only the line feed ends a line, so the carriage return stays as the last character of the
    // value.
    QTest::newRow("windows-line-ends-keep-cr")
        << de << QByteArray("fm_de-de.lng") << QByteArray("FT_ABOUT = Info\r\nFT_QUIT = Ende\r\n")
        << QByteArray("FT_QUIT") << "Ende\r" << QByteArrayList{read};
    QTest::newRow("trailing-blanks-kept")
        << de << QByteArray("fm_de-de.lng") << QByteArray("FT_CUR_DIR = Ordner:  \n") << QByteArray("FT_CUR_DIR")
        << "Ordner:  " << QByteArrayList{read};
    // The value starts after the first " = "; a later one is part of the text.
    QTest::newRow("value-holds-equals")
        << de << QByteArray("fm_de-de.lng") << QByteArray("FT_QUIT = a = b\n") << QByteArray("FT_QUIT")
        << "a = b" << QByteArrayList{read};
    // Lines shorter than the key must be passed over without reading beyond them, and the
    // commented entry does not count since its line starts with "#". The last line has no line
    // feed, and its value ends with the file.
    QTest::newRow("short-lines-and-comments-before-entry")
        << de << QByteArray("fm_de-de.lng") << QByteArray("a\nbc\n\n\n# FT_QUIT = nein\nF\nFT_QUIT = Ende")
        << QByteArray("FT_QUIT") << "Ende" << QByteArrayList{read};
    // An empty file counts as read, yet the missing key brings no error line, unlike a file that
    // has entries but not this one.
    QTest::newRow("empty-file-reads-and-gives-keys-silently")
        << de << QByteArray("fm_de-de.lng") << QByteArray("") << QByteArray("FT_QUIT") << "FT_QUIT"
        << QByteArrayList{read};
    QTest::newRow("missing-file")
        << de << QByteArray() << QByteArray() << QByteArray("FT_QUIT") << "FT_QUIT"
        << QByteArrayList{"liblc --debug--: error get lngfile '%1'"};
    // The language is de-de and only an en-us catalogue exists. There is no fallback to it: the
    // file counts as missing and the key is returned.
    QTest::newRow("catalogue-of-other-language-not-read")
        << de << QByteArray("fm_en-us.lng") << QByteArray("FT_QUIT = Quit\n") << QByteArray("FT_QUIT")
        << "FT_QUIT" << QByteArrayList{"liblc --debug--: error get lngfile '%1'"};
    // The literal is split after \x9c because a hex escape runs on through all hex digits, and the
    // b and e of "ber" would be taken into it.
    QTest::newRow("utf8-value")
        << de << QByteArray("fm_de-de.lng") << QByteArray("FT_ABOUT = \xc3\x9c" "ber \xe2\x82\xac\n")
        << QByteArray("FT_ABOUT") << QString::fromUtf8("\xc3\x9c" "ber \xe2\x82\xac") << QByteArrayList{read};
    // The one bad byte becomes one replacement character and the text around it is kept, so a
    // damaged value is still shown.
    QTest::newRow("invalid-utf8-value")
        << de << QByteArray("fm_de-de.lng") << QByteArray("FT_ABOUT = a\xff" "b\n") << QByteArray("FT_ABOUT")
        << QString(QLatin1String("a") + QChar(QChar::ReplacementCharacter) + QLatin1String("b"))
        << QByteArrayList{read};
}

void TestLanguageCatalogue::lookup()
{
    QFETCH(QByteArray, config);
    QFETCH(QByteArray, catalogueName);
    QFETCH(QByteArray, catalogueText);
    QFETCH(QByteArray, key);
    QFETCH(QString, expected);
    QFETCH(QByteArrayList, messages);

    TestSupport::HandsetRoot root;
    QVERIFY(root.isValid());
    setConfig(root, config);
    const QString folder = root.work();
    if (!catalogueName.isNull())
        QVERIFY(FmTest::writeFile(folder + QLatin1Char('/') + QString::fromUtf8(catalogueName), catalogueText));

    // Only the path text matters: the catalogue name is built from it, and the test creates no
    // program file called fm.
    const QByteArray programPath = QFile::encodeName(folder + QLatin1String("/fm"));
    QString result;
    QByteArrayList lines;
    {
        // The lines are taken while the capture is still open, and the block ends it before any
        // comparison can report a failure.
        StderrCapture capture;
        LanguageCatalogue catalogue(programPath.constData());
        result = catalogue.lookup(key.constData());
        lines = capture.catalogueLines();
    }
    QCOMPARE(result, expected);

    // The expected code is worked out from the test row itself. A configuration without the exact
    // de-de line, or none at all, stands for en-us, which also covers the row with wrong spacing.
    const QByteArray code = config.contains("LanguageType = de-de") ? "de-de" : "en-us";
    const QByteArray file = programPath + '_' + code + ".lng";
    for (QByteArray &message : messages)
        message.replace("%1", file);
    // The whole list is compared, so an additional message, a missing one or another order fails
    // too.
    QCOMPARE(lines, messages);
}

void TestLanguageCatalogue::relativeProgramPath()
{
    TestSupport::HandsetRoot root;
    root.setLanguage("de-de");
    QVERIFY(FmTest::writeFile(root.work() + QLatin1String("/fm_de-de.lng"), "FT_QUIT = Beenden\n"));

    // The current folder belongs to the whole process, so it is remembered here for the tests that
    // run afterwards.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(root.work()));
    QString result;
    QByteArrayList lines;
    {
        StderrCapture capture;
        // The suffix is put straight after the given text, so "fm" becomes "fm_de-de.lng" and is
        // opened from the current folder. The message shows the same relative name.
        LanguageCatalogue catalogue("fm");
        result = catalogue.lookup("FT_QUIT");
        lines = capture.catalogueLines();
    }
    // This has to come before the comparisons, since a failing QCOMPARE leaves the function at
    // once and the folder would stay changed.
    QDir::setCurrent(previous);
    QCOMPARE(result, QStringLiteral("Beenden"));
    QCOMPARE(lines, QByteArrayList{"liblc --debug--: read lngfile 'fm_de-de.lng'"});
}

// Nothing is cut to a fixed size: not the composed file name, the key nor the value.
void TestLanguageCatalogue::longNamesAndValues()
{
    // Four nested folders of 150 letters add 4 x 151 = 604 characters to the path, while each
    // single name stays below the usual limit of 255 bytes. No language is set, so the en-us
    // catalogue is read.
    TestSupport::HandsetRoot root;
    QString folder = root.work();
    for (int i = 0; i < 4; ++i)
        folder += QLatin1Char('/') + QString(150, QLatin1Char('a' + i));
    QVERIFY(QDir().mkpath(folder));
    // The key has 3 + 100 = 103 bytes and the value 2000 + 3 = 2003. The "end" at the tail would
    // be the first thing lost if the value were cut.
    const QByteArray key = "FT_" + QByteArray(100, 'K');
    const QByteArray value = QByteArray(2000, 'v') + "end";
    QVERIFY(FmTest::writeFile(folder + QLatin1String("/fm_en-us.lng"),
                              "FT_SHORT = short\n" + key + " = " + value + "\n"));

    const QByteArray programPath = QFile::encodeName(folder + QLatin1String("/fm"));
    QVERIFY(programPath.size() > 600);
    StderrCapture capture;
    LanguageCatalogue catalogue(programPath.constData());
    QCOMPARE(catalogue.lookup(key.constData()), QString::fromLatin1(value));
    QCOMPARE(catalogue.lookup("FT_SHORT"), QStringLiteral("short"));
    // A key is matched whole, not by its first bytes.
    QCOMPARE(catalogue.lookup(key.left(60).constData()), QString::fromLatin1(key.left(60)));
    // One read line serves all three lookups, and only the shortened key adds an error, naming all
    // 60 of its bytes.
    QCOMPARE(capture.catalogueLines(),
             (QByteArrayList{"liblc --debug--: read lngfile '" + programPath + "_en-us.lng'",
                             "liblc --debug--: error get key '" + key.left(60) + "'"}));
}

void TestLanguageCatalogue::loadsOnce()
{
    TestSupport::HandsetRoot root;
    const QString file = root.work() + QLatin1String("/fm_en-us.lng");
    const QByteArray programPath = QFile::encodeName(root.work() + QLatin1String("/fm"));

    {
        // The missing file is reported once, at loading. The later lookups, even of a key not
        // asked for before, give the key without a further line.
        StderrCapture capture;
        LanguageCatalogue catalogue(programPath.constData());
        QCOMPARE(catalogue.lookup("FT_QUIT"), QStringLiteral("FT_QUIT"));
        // A file that appears later is not read: the catalogue stays empty and silent.
        QVERIFY(FmTest::writeFile(file, "FT_QUIT = Quit\n"));
        QCOMPARE(catalogue.lookup("FT_QUIT"), QStringLiteral("FT_QUIT"));
        QCOMPARE(catalogue.lookup("FT_ABOUT"), QStringLiteral("FT_ABOUT"));
        QCOMPARE(capture.catalogueLines(),
                 QByteArrayList{"liblc --debug--: error get lngfile '" + programPath + "_en-us.lng'"});
    }
    {
        // What was loaded belongs to the object: a new catalogue finds the file written above, and
        // then keeps "Quit" although the file changes under it.
        StderrCapture capture;
        LanguageCatalogue catalogue(programPath.constData());
        QCOMPARE(catalogue.lookup("FT_QUIT"), QStringLiteral("Quit"));
        QVERIFY(FmTest::writeFile(file, "FT_QUIT = Changed\n"));
        QCOMPARE(catalogue.lookup("FT_QUIT"), QStringLiteral("Quit"));
        // The single line is the one about reading; neither the change on disk nor the second
        // lookup adds another.
        QCOMPARE(capture.catalogueLines().size(), 1);
    }
}

void TestLanguageCatalogue::noProgramPath()
{
    StderrCapture capture;
    // With no program path no file name can be formed. The lookup then gives an empty text, not
    // the key as for a missing file, and writes nothing.
    LanguageCatalogue catalogue(nullptr);
    const QString text = catalogue.lookup("FT_QUIT");
    QVERIFY(text.isEmpty());
    QVERIFY(capture.catalogueLines().isEmpty());
}

void TestLanguageCatalogue::shippedCatalogues_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QString>("title");
    QTest::newRow("en-us") << QByteArray("en-us") << QStringLiteral("File Manager");
    QTest::newRow("de-de") << QByteArray("de-de") << QStringLiteral("Dateimanager");
}

// The catalogues laid beside the built program hold every key the program uses.
void TestLanguageCatalogue::shippedCatalogues()
{
    QFETCH(QByteArray, code);
    QFETCH(QString, title);
    TestSupport::HandsetRoot root;
    root.setLanguage(code);
    // HANDSET_BIN_DIR is a string literal set by the build and joined to the name at compile time.
    // The catalogues must already lie in that folder when the test runs.
    const QByteArray programPath = QFile::encodeName(QStringLiteral(HANDSET_BIN_DIR "/filemanager"));

    StderrCapture capture;
    LanguageCatalogue catalogue(programPath.constData());
    // A missing entry comes back as the key itself, so a text that differs from the key shows that
    // the entry exists. The key is passed as the failure message to tell which one is absent.
    for (const QByteArray &key : FmTest::allKeys()) {
        const QString text = catalogue.lookup(key.constData());
        QVERIFY2(!text.isEmpty() && text != QString::fromLatin1(key), key.constData());
    }
    QCOMPARE(catalogue.lookup("FT_FILEMANAGER"), title);
    // Exactly one line is expected, so no lookup in the loop may have reported a key error.
    QCOMPARE(capture.catalogueLines(),
             QByteArrayList{"liblc --debug--: read lngfile '" + programPath + "_" + code + ".lng'"});
}

void TestLanguageCatalogue::oddFilesReadAsMissing_data()
{
    QTest::addColumn<QString>("odd"); // "catalogue" or "config"
    // "fifo", "folder" and "large" are built by the test; any other value is taken as the target
    // of a symbolic link.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("reason");
    // Two files times four kinds give eight rows, with the same reason expected whichever file is
    // odd.
    for (const char *odd : {"catalogue", "config"}) {
        QTest::addRow("%s-fifo", odd) << odd << "fifo" << QByteArray("not a regular file");
        QTest::addRow("%s-linked-to-dev-zero", odd) << odd << "/dev/zero" << QByteArray("not a regular file");
        QTest::addRow("%s-folder", odd) << odd << "folder" << QByteArray("not a regular file");
        QTest::addRow("%s-50-MB", odd) << odd << "large"
                                       << QByteArray("larger than the 4 MiB a file of this kind may hold");
    }
}

// A catalogue or system configuration file that is a FIFO, a device, a
// folder or too large reads at once as missing, with one line naming it: the
// catalogue then gives keys, the configuration the default language.
void TestLanguageCatalogue::oddFilesReadAsMissing()
{
    QFETCH(QString, odd);
    QFETCH(QString, kind);
    QFETCH(QByteArray, reason);
    TestSupport::HandsetRoot root;
    QVERIFY(root.isValid());
    // Only one of the two files is odd in a run, and the other is set up so that the result shows
    // which way the program went.
    const bool config = odd == QLatin1String("config");
    const QString configPath = root.platformPath(QStringLiteral("/ezxlocal/download/appwrite/setup/ezx_system.cfg"));
    const QString path = config ? configPath : root.work() + QLatin1String("/fm_de-de.lng");
    // For an odd catalogue the language must be de-de, or that file would not be asked for. For an
    // odd configuration a good en-us catalogue is laid out, and any configuration is removed
    // first, because mkfifo() and link() fail on a path that exists.
    if (!config) {
        root.setLanguage("de-de");
    } else {
        QVERIFY(FmTest::writeFile(root.work() + QLatin1String("/fm_en-us.lng"), "FT_QUIT = Quit\n"));
        QFile::remove(configPath);
    }
    // Opening a FIFO with no writer would normally wait for ever, and /dev/zero has no end. The
    // large file starts with valid lines for both uses and is then stretched to 50 x 1048576
    // bytes, so a reader that took just its beginning would give itself away by using de-de or
    // "Beenden".
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else if (kind == QLatin1String("large"))
        QVERIFY(FmTest::writeFile(path, "LanguageType = de-de\nFT_QUIT = Beenden\n") && QFile::resize(path, 50 << 20));
    else
        QVERIFY(QFile::link(kind, path));

    const QByteArray programPath = QFile::encodeName(root.work() + QLatin1String("/fm"));
    QString result;
    QByteArrayList lines;
    QElapsedTimer timer;
    // Started after the files are made, so that only loading and lookup are timed, not the writing
    // of the large file.
    timer.start();
    {
        StderrCapture capture;
        LanguageCatalogue catalogue(programPath.constData());
        result = catalogue.lookup("FT_QUIT");
        lines = capture.catalogueLines();
    }
    // The limit is generous for a refusal made without reading the content, and catches a load
    // that works through the data or waits for it.
    QVERIFY(timer.elapsed() < 2000);
    const QByteArray file = QFile::encodeName(path);
    // A refused configuration does not stop the catalogue: its error comes first, then the en-us
    // file is read as usual. A refused catalogue leaves just its own line, with no key error after
    // it, as with a file that does not exist.
    if (config) {
        QCOMPARE(result, QStringLiteral("Quit"));
        QCOMPARE(lines, (QByteArrayList{"liblc --debug--: error get system config '" + file + "': " + reason,
                                        "liblc --debug--: read lngfile '" + programPath + "_en-us.lng'"}));
    } else {
        QCOMPARE(result, QStringLiteral("FT_QUIT"));
        QCOMPARE(lines, QByteArrayList{"liblc --debug--: error get lngfile '" + file + "': " + reason});
    }
}

// The main function made here sets up a QCoreApplication without a window system. The moc file
// included after it is needed because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestLanguageCatalogue)

#include "tst_languagecatalogue.moc"
