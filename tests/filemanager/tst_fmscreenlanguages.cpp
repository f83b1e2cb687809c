// Every screen of the file manager in each language: the listing and its
// menus in each mode, the open menu's keys, the About box, the name dialogs
// and their error notice, and the questions of delete, copy and multiple
// delete. None shows a text of another language, soft keys included.
#include "fileops_fixture.h"
#include "languagecatalogue.h"
#include "languagewalk.h"

using namespace FileOps;
using namespace LanguageWalk;
using namespace TestSupport;

// Walks one real window through its listing, popups and modes once per language, gathering each
// text it shows into one collection. Only at the end is that collection compared with the words of
// the other languages, so the steps in between mainly check that each screen was reached. Each
// question is declined, which leaves the same file there for the next step.
class TestFmScreenLanguages : public QObject {
    Q_OBJECT
private slots:
    void everyScreen_data();
    void everyScreen();
};

void TestFmScreenLanguages::everyScreen_data()
{
    QTest::addColumn<int>("index");
    // The row carries only an index, and the test fetches the language itself from the same list;
    // the code serves as the row's name.
    for (int i = 0; i < languages().size(); ++i)
        QTest::newRow(languages().at(i).code.constData()) << i;
}

void TestFmScreenLanguages::everyScreen()
{
    QFETCH(int, index);
    const Language &language = languages().at(index);
    HandsetRoot root;
    QVERIFY(root.isValid());
    // Set before the translator, the catalogue and the window are made, so that all of them start
    // in the language under test.
    root.setLanguage(language.code);
    LanguageTranslator translator(language.code);

    const QString folder = root.work() + QStringLiteral("/walk");
    QVERIFY(writeFile(folder + QStringLiteral("/a1.dat"), "x"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/d1")));
    const QByteArray program = QFile::encodeName(QStringLiteral(HANDSET_BIN_DIR "/filemanager"));
    // Built from the same program path that the window gets as argument 0, so menu entries can be
    // chosen by their words in this language.
    LanguageCatalogue catalogue(program.constData());
    const auto t = [&catalogue](const char *key) { return catalogue.lookup(key); };
    FmTest::CommandLine::set({program, folder.toUtf8()});
    // Declared after the root, the translator and the catalogue, so it is destroyed before them.
    auto window = std::make_unique<fileDialog>();
    fileDialog *w = window.get();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));

    Seen seen;
    // Reads the title, instruction, soft keys and menu while the menu is closed, then opens it for
    // its own soft keys. F2 closes it again, so the next step starts from the listing. A failed
    // check in here leaves only this lambda, not the test.
    const auto screen = [&](const QString &where) {
        seen.add(where + QStringLiteral(" title"), w->title());
        seen.add(where + QStringLiteral(" instruction"), w->instructText());
        seen.addSoftKeys(where, w->getSoftKey());
        seen.addMenu(where, w->options());
        // The keys while the menu is open.
        pressKey(w, Qt::Key_F1);
        QVERIFY(w->getSoftKey()->openMenu());
        seen.addSoftKeys(where + QStringLiteral(" open menu"), w->getSoftKey());
        pressKey(w, Qt::Key_F2);
    };
    screen(QStringLiteral("listing"));

    {
        ModalAnswer about(seen.readThenPress(QStringLiteral("About"), Qt::Key_F1));
        QVERIFY(chooseMenu(w, {t("FT_ABOUT")}));
        QVERIFY(about.wasAnswered());
    }
    {
        // A name with "/" is refused with a notice.
        ModalAnswer name([&](ZPopup *popup) {
            seen.addPopup(QStringLiteral("new folder"), popup);
            typeText(popup, QStringLiteral("x/y"));
            pressKey(popup, Qt::Key_F1);
        });
        // Both answers are in place before the entry is chosen, as both popups have come and gone
        // by the time chooseMenu returns.
        ModalAnswer notice(seen.readThenPress(QStringLiteral("invalid name"), Qt::Key_F1));
        QVERIFY(chooseMenu(w, {t("FT_MKDIR")}));
        QVERIFY(name.wasAnswered());
        QVERIFY(notice.wasAnswered());
    }
    QVERIFY(goToRow(w, QStringLiteral("a1.dat")));
    {
        ModalAnswer rename(seen.readThenPress(QStringLiteral("rename"), Qt::Key_F2));
        QVERIFY(chooseMenu(w, {t("FT_MANAGE"), t("FT_RENAME")}));
        QVERIFY(rename.wasAnswered());
    }
    QVERIFY(goToRow(w, QStringLiteral("a1.dat")));
    {
        ModalAnswer del(seen.readThenPress(QStringLiteral("delete"), Qt::Key_F2));
        QVERIFY(chooseMenu(w, {t("FT_MANAGE"), t("FT_DELETE")}));
        QVERIFY(del.wasAnswered());
    }
    // F2 declines the paste, so a1.dat is still in the folder when the move round looks for it.
    for (const char *operation : {"FT_COPY", "FT_MOVE"}) {
        QVERIFY(goToRow(w, QStringLiteral("a1.dat")));
        QVERIFY(chooseMenu(w, {t("FT_MANAGE"), t(operation)}));
        QVERIFY(w->mode() != int(fileDialog::ModeBrowse));
        screen(QString::fromLatin1(operation) + QStringLiteral(" target"));
        QVERIFY(enterFolder(w, QStringLiteral("d1")));
        ModalAnswer paste(seen.readThenPress(QString::fromLatin1(operation) + QStringLiteral(" question"), Qt::Key_F2));
        const bool copy = qstrcmp(operation, "FT_COPY") == 0;
        QVERIFY(chooseMenu(w, {t(copy ? "FT_COPY_HERE" : "FT_MOVE_HERE")}));
        QVERIFY(paste.wasAnswered());
        // Declining may leave the window in target mode; cancelling brings back the browse menus
        // that the next round needs.
        if (w->mode() != int(fileDialog::ModeBrowse))
            QVERIFY(chooseMenu(w, {t(copy ? "FT_CANCEL_COPY" : "FT_CANCEL_MOVE")}));
        QVERIFY(walkTo(w, folder));
    }
    QVERIFY(chooseMenu(w, {t("FT_MULTI_SEL")}));
    QCOMPARE(w->mode(), int(fileDialog::ModeMultiSelect));
    screen(QStringLiteral("multi-select"));
    QVERIFY(checkRows(w, {QStringLiteral("a1.dat")}));
    {
        ModalAnswer del(seen.readThenPress(QStringLiteral("multiple delete"), Qt::Key_F2));
        QVERIFY(chooseMenu(w, {t("FT_MANAGE"), t("FT_DELETE")}));
        QVERIFY(del.wasAnswered());
    }
    QVERIFY(QFile::exists(folder + QStringLiteral("/a1.dat")));

    // The walk saw the screens, in this language's words.
    QVERIFY2(seen.count() > 60, qPrintable(QString::number(seen.count())));
    QVERIFY(seen.contains(t("FT_FILEMANAGER")));
    PlatformTranslator own(language.code);
    for (const char *id : {"TXT_RID_SOFTKEY_OPTIONS", "TXT_RID_SOFTKEY_BACK", "TXT_RID_SOFTKEY_YES",
                           "TXT_RID_SOFTKEY_NO", "TXT_RID_SOFTKEY_OK", "TXT_RID_SOFTKEY_CANCEL"})
        QVERIFY2(seen.contains(own.translate("", id, "?")), id);
    const QStringList foreign = seen.foreignFound(foreignTexts(language));
    QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QLatin1Char('\n'))));
}

FM_TEST_MAIN(TestFmScreenLanguages)
#include "tst_fmscreenlanguages.moc"
