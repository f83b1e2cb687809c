// The catalogues shipped beside the file manager: every key the program's
// sources look up has a text in every language, each file keeps to the line
// rule the reader goes by, and a window started in a language shows that
// language's texts in its title, menus and questions.
#include "fileops_fixture.h"

#include "languagecatalogue.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <memory>

using namespace FileOps;
using namespace TestSupport;

namespace {

const QString binDir = QStringLiteral(HANDSET_BIN_DIR);

// Every "FT_..." literal in the program's sources: the keys it looks up.
QSet<QByteArray> sourceKeys()
{
    QSet<QByteArray> keys;
    const QDir dir(QStringLiteral(HANDSET_SOURCE_DIR "/filemanager"));
    const QRegularExpression literal(QStringLiteral("\"(FT_[A-Z0-9_]+)\""));
    for (const QString &name : dir.entryList({QStringLiteral("*.cpp")}, QDir::Files)) {
        const QString source = QString::fromUtf8(readFile(dir.filePath(name)));
        for (auto it = literal.globalMatch(source); it.hasNext();)
            keys.insert(it.next().captured(1).toLatin1());
    }
    return keys;
}

// The texts the program joins to a path or a name: each must end in a blank
// so that the two don't run together.
const QSet<QByteArray> &prefixKeys()
{
    static const QSet<QByteArray> keys = {
        "FT_CUR_DIR",      "FT_CUR_NAME",           "FT_CONFIRM_DELETE", "FT_DELETING",
        "FT_CONFIRM_COPY", "FT_CONFIRM_COPY_MULTI", "FT_COPYING",        "FT_CONFIRM_MOVE",
        "FT_CONFIRM_MOVE_MULTI", "FT_MOVING", "FT_CONFIRM_REPLACE", "FT_LOG_REMOVED",
        "FT_LOG_KEPT", "FT_LOG_REPLACED", "FT_LOG_STAYED", "FT_LOG_MISSING", "FT_LOG_RECOVERED_REMOVED", "FT_LOG_RECOVERED_RESTORED",
        "FT_LOG_RECOVERED_REPLACED", "FT_LOG_FAILED",
        "FT_COPY_PENDING", "FT_MOVE_PENDING", "FT_NO_PROGRAM",
        "FT_LOG_STOPPED", "FT_LOG_NOT_RUN", "FT_LOG_ENTRY_FAILED",
        "FT_CHECK_UNFIT",
        "FT_FIND", "FT_ENTRY_GONE", "FT_DETAIL_NAME", "FT_DETAIL_KIND", "FT_DETAIL_TARGET", "FT_DETAIL_SIZE",
        "FT_DETAIL_ENTRIES", "FT_DETAIL_MODIFIED", "FT_DETAIL_PERMISSIONS", "FT_DETAIL_FREE",
    };
    return keys;
}

// A catalogue read line by line. Lines the reader would pass over without a
// word (an entry with other spacing, a key after a blank) are reported here,
// since they are always a mistake in a shipped file.
struct Catalogue {
    QMap<QByteArray, QString> texts;
    QStringList problems;
};

Catalogue parse(const QByteArray &bytes)
{
    Catalogue catalogue;
    static const QRegularExpression entry(QStringLiteral("^([A-Z][A-Z0-9_]*) = (.*)$"));
    const QByteArrayList lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QRegularExpressionMatch match = entry.match(QString::fromUtf8(line));
        const QString where = QStringLiteral("line %1").arg(i + 1);
        if (!match.hasMatch()) {
            catalogue.problems << where + QStringLiteral(" is neither a comment nor \"KEY = text\": ")
                    + QString::fromUtf8(line);
            continue;
        }
        const QByteArray key = match.captured(1).toLatin1();
        if (catalogue.texts.contains(key))
            catalogue.problems << where + QStringLiteral(" repeats ") + QString::fromLatin1(key);
        else
            catalogue.texts.insert(key, match.captured(2));
    }
    return catalogue;
}

QString catalogueFile(const QString &code)
{
    return binDir + QStringLiteral("/filemanager_") + code + QStringLiteral(".lng");
}

}

class TestCatalogues : public QObject {
    Q_OBJECT
private slots:
    void sourceKeysAreFound();
    void shippedCatalogue_data();
    void shippedCatalogue();
    void windowSpeaksLanguage_data();
    void windowSpeaksLanguage();
};

// The key scan is what makes the checks below see a key added later; a scan
// that found nothing would let every catalogue pass.
void TestCatalogues::sourceKeysAreFound()
{
    const QSet<QByteArray> found = sourceKeys();
    for (const QByteArray &key : FmTest::allKeys())
        QVERIFY2(found.contains(key), key.constData());
}

void TestCatalogues::shippedCatalogue_data()
{
    QTest::addColumn<QString>("code");
    QStringList codes = {QStringLiteral("en-us"), QStringLiteral("de-de"), QStringLiteral("fr-fr"),
                         QStringLiteral("es-es")};
    // Any other catalogue laid beside the program is held to the same rules.
    const QStringList files = QDir(binDir).entryList({QStringLiteral("filemanager_*.lng")}, QDir::Files);
    for (const QString &file : files) {
        const QString code = file.mid(12).chopped(4);
        if (!codes.contains(code))
            codes << code;
    }
    for (const QString &code : codes)
        QTest::newRow(qPrintable(code)) << code;
}

void TestCatalogues::shippedCatalogue()
{
    QFETCH(QString, code);
    const QString file = catalogueFile(code);
    const QByteArray bytes = readFile(file);
    QVERIFY2(!bytes.isEmpty(), qPrintable(file + " is missing or empty"));

    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(bytes);
    QVERIFY2(!utf8.hasError(), "not valid UTF-8");
    Q_UNUSED(decoded);
    // A byte order mark would hide the first entry; a CR would end every text.
    QVERIFY2(!bytes.startsWith("\xef\xbb\xbf"), "starts with a byte order mark");
    QVERIFY2(!bytes.contains('\r'), "has CRLF line ends");

    const Catalogue catalogue = parse(bytes);
    QVERIFY2(catalogue.problems.isEmpty(), qPrintable(catalogue.problems.join(QLatin1String("; "))));

    const QSet<QByteArray> keys = sourceKeys();
    QStringList missing, unknown, spacing;
    for (const QByteArray &key : keys) {
        const QString text = catalogue.texts.value(key);
        if (text.trimmed().isEmpty())
            missing << QString::fromLatin1(key);
        else if (prefixKeys().contains(key) ? !text.endsWith(QLatin1Char(' ')) || text.endsWith(QLatin1String("  "))
                                            : text != text.trimmed())
            spacing << QString::fromLatin1(key);
    }
    for (auto it = catalogue.texts.cbegin(); it != catalogue.texts.cend(); ++it) {
        if (!keys.contains(it.key()))
            unknown << QString::fromLatin1(it.key());
    }
    QVERIFY2(missing.isEmpty(), qPrintable("no text for " + missing.join(QLatin1String(", "))));
    QVERIFY2(unknown.isEmpty(), qPrintable("keys the program never looks up: " + unknown.join(QLatin1String(", "))));
    QVERIFY2(spacing.isEmpty(), qPrintable("wrong blanks at the end of " + spacing.join(QLatin1String(", "))));

    // The program's own reader, chosen by the system language, agrees.
    HandsetRoot root;
    QVERIFY(root.isValid());
    root.setLanguage(code.toLatin1());
    const QByteArray program = QFile::encodeName(binDir + QStringLiteral("/filemanager"));
    FmTest::StderrCapture capture;
    LanguageCatalogue reader(program.constData());
    for (const QByteArray &key : keys)
        QCOMPARE(reader.lookup(key.constData()), catalogue.texts.value(key));
    QCOMPARE(capture.catalogueLines(), QByteArrayList{"liblc --debug--: read lngfile '" + QFile::encodeName(file) + "'"});
}

void TestCatalogues::windowSpeaksLanguage_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("fr-fr") << "fr-fr";
    QTest::newRow("es-es") << "es-es";
    QTest::newRow("de-de") << "de-de";
}

// The real program path, the system language set as on the phone: the window
// shows the file's texts, not the English ones nor the keys.
void TestCatalogues::windowSpeaksLanguage()
{
    QFETCH(QString, code);
    const Catalogue catalogue = parse(readFile(catalogueFile(code)));
    const Catalogue english = parse(readFile(catalogueFile(QStringLiteral("en-us"))));
    const auto t = [&catalogue](const char *key) { return catalogue.texts.value(key); };
    QVERIFY(!t("FT_FILEMANAGER").isEmpty());
    QVERIFY(t("FT_FILEMANAGER") != english.texts.value("FT_FILEMANAGER"));

    HandsetRoot root;
    QVERIFY(root.isValid());
    root.setLanguage(code.toLatin1());
    const QString folder = root.work() + QStringLiteral("/Fotos");
    QVERIFY(writeFile(folder + QStringLiteral("/playa.jpg"), "jpg"));
    FmTest::CommandLine::set({QFile::encodeName(binDir + QStringLiteral("/filemanager")), folder.toUtf8()});
    auto window = std::make_unique<fileDialog>();
    fileDialog *w = window.get();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));

    QCOMPARE(w->title(), t("FT_FILEMANAGER"));
    const QStringList browse = {
        t("FT_MKDIR") + " -> createDir()",
        t("FT_MANAGE") + " -> [" + t("FT_RENAME") + " -> rename(), " + t("FT_DELETE") + " -> del(), "
            + t("FT_COPY") + " -> copy(), " + t("FT_MOVE") + " -> move(), " + t("FT_DETAILS") + " -> details()]",
        t("FT_MULTI_SEL") + " -> multiSelect()",
        t("FT_ABOUT") + " -> about()",
        t("FT_QUIT") + " -> quit_app()",
    };
    QCOMPARE(FmTest::menuEntries(w->options()), browse);

    // Delete asks in the language, and "no" keeps the file.
    QVERIFY(goToRow(w, QStringLiteral("playa.jpg")));
    {
        ModalAnswer no(pressRight());
        QVERIFY(chooseMenu(w, {t("FT_MANAGE"), t("FT_DELETE")}));
        QVERIFY(no.wasAnswered());
        QCOMPARE(no.seenTitle(), t("FT_DELETE"));
        QCOMPARE(no.seenText(), t("FT_CONFIRM_DELETE") + folder + "/playa.jpg ?");
    }
    QVERIFY(QFile::exists(folder + QStringLiteral("/playa.jpg")));

    // Copy marks the source; the listing of targets offers the paste entries.
    QVERIFY(goToRow(w, QStringLiteral("playa.jpg")));
    QVERIFY(chooseMenu(w, {t("FT_MANAGE"), t("FT_COPY")}));
    QCOMPARE(w->mode(), int(fileDialog::ModeCopyTarget));
    QCOMPARE(FmTest::menuEntries(w->options()),
             (QStringList{t("FT_MKDIR") + " -> createDir()", t("FT_COPY_HERE") + " -> copy_to()",
                          t("FT_CANCEL_COPY") + " -> cancel()", t("FT_ABOUT") + " -> about()",
                          t("FT_QUIT") + " -> quit_app()"}));
    QVERIFY(chooseMenu(w, {t("FT_CANCEL_COPY")}));
    QCOMPARE(w->mode(), int(fileDialog::ModeBrowse));

    // Back at the top folder asks before the program ends; "no" stays.
    QVERIFY(walkTo(w, QStringLiteral("/")));
    {
        ModalAnswer stay(pressRight());
        pressKey(w, Qt::Key_F2);
        QVERIFY(stay.wasAnswered());
        QCOMPARE(stay.seenTitle(), t("FT_QUIT"));
        QCOMPARE(stay.seenText(), t("FT_CONFIRM_QUIT"));
    }
    QCOMPARE(w->currentFolder(), QStringLiteral("/"));
    QVERIFY(w->isVisible());
}

FM_TEST_MAIN(TestCatalogues)
#include "tst_catalogues.moc"
