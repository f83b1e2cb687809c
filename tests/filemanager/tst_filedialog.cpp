/*
 * Starts the file manager window on a small folder tree and checks its title, folder, rows, menus
 * and soft keys before much has been done to it. Each test gets a fresh root from init(), with a
 * catalogue and the tree already in place, because the window is started on that work folder.
 * startFolder_data() supplies command lines with "@" for the work folder, and startFolder() fills
 * in the real path before it starts the window. One test removes the catalogue first to see the
 * fallback texts. The process's working folder is shared by the tests, so cleanup() puts it back.
 */
#include "filedialog.h"

#include "fmtest.h"
#include "folderlisting.h"
#include "testsupport.h"
#include "zlistbox.h"
#include "zoptionsmenu.h"
#include "zsoftkey.h"

#include <QTest>

using namespace FmTest;

// The window as it stands right after start, for the command lines a user gives.
class TestFileDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void withoutArguments();
    void optionsKeyOpensBrowseMenu();
    void startFolder_data();
    void startFolder();
    void withoutCatalogue();

private:
    std::unique_ptr<TestSupport::HandsetRoot> m_root;
    QString m_work;
    // The working folder from before the test; startFolder() changes it for the whole process.
    QString m_previousCurrent;
};

void TestFileDialog::init()
{
    m_root = std::make_unique<TestSupport::HandsetRoot>();
    QVERIFY(m_root->isValid());
    m_work = m_root->work();
    // With this catalogue a translated text reads "[FT_MKDIR]" and an untranslated one "FT_MKDIR",
    // so the tests can tell whether the catalogue was used.
    QVERIFY(writeFile(m_work + QLatin1String("/fm_en-us.lng"), bracketCatalogue(allKeys())));
    // "d:" makes a folder and "f:" a file, with the parents they need. alpha.txt is a folder on
    // purpose: its name looks like a file's, so sorting or filtering by name alone would put it in
    // the wrong place. The bytes c3 84 are the UTF-8 form of a capital A with two dots.
    QVERIFY(makeTree(m_work, {QStringLiteral("d:dir/sub/inner"), QStringLiteral("d:dir/Zeta"),
                              QStringLiteral("d:dir/alpha.txt"), QStringLiteral("f:dir/notes.txt"),
                              QStringLiteral("f:dir/image.png"), QStringLiteral("f:dir/Read.TXT"),
                              QString::fromUtf8("f:dir/\xc3\x84rger/inside")}));
    m_previousCurrent = QDir::currentPath();
}

void TestFileDialog::cleanup()
{
    // Goes back before the root is dropped, so the process isn't left standing in a folder that
    // belongs to it.
    QDir::setCurrent(m_previousCurrent);
    m_root.reset();
}

void TestFileDialog::withoutArguments()
{
    auto window = startWindow(m_work);
    QCOMPARE(window->title(), QStringLiteral("[FT_FILEMANAGER]"));
    QVERIFY(!window->titleIcon().isNull());
    // With no folder argument the window opens on "/", not on the work folder it was started with.
    QCOMPARE(window->currentFolder(), QStringLiteral("/"));
    QCOMPARE(window->instructText(), QStringLiteral("/"));
    QCOMPARE(window->mode(), int(fileDialog::ModeBrowse));
    QCOMPARE(window->listBox()->itemType(), QStringLiteral("%I%M"));
    // No row is current until a key is pressed, which is why helpers that walk the list have to
    // allow for -1.
    QCOMPARE(window->listBox()->currentItem(), -1);
    // What "/" holds differs between machines, so the rows are compared with a direct reading of
    // the folder instead of a fixed list.
    QCOMPARE(rowTexts(window.get()),
             FolderListing::read(QStringLiteral("/"), QString(), FolderListing::FoldersAndFiles).rowNames());
    QCOMPARE(window->pendingSource(), QString());
    // A null and an empty QString compare equal, so the line above can't tell them apart. This one
    // requires the empty, non-null kind.
    QVERIFY(!window->pendingSource().isNull());

    ZSoftKey *keys = window->getSoftKey();
    QCOMPARE(keys->text(0), QStringLiteral("Options"));
    QCOMPARE(keys->text(1), QStringLiteral("Back"));
    QCOMPARE(keys->optMenu(0), window->options());
    QVERIFY(keys->hasClickedSlot(1));
    // Each entry is written as its text and the slot it calls; a submenu stands as a bracketed
    // list in place of the slot. Both the order and the connections are therefore checked.
    QCOMPARE(menuEntries(window->options()),
             (QStringList{QStringLiteral("[FT_MKDIR] -> createDir()"),
                          QStringLiteral("[FT_MANAGE] -> [[FT_RENAME] -> rename(), [FT_DELETE] -> del(), "
                                         "[FT_COPY] -> copy(), [FT_MOVE] -> move(), [FT_DETAILS] -> details()]"),
                          QStringLiteral("[FT_MULTI_SEL] -> multiSelect()"), QStringLiteral("[FT_ABOUT] -> about()"),
                          QStringLiteral("[FT_QUIT] -> quit_app()")}));
    // Entry 1 is FT_MANAGE, and its submenu must be the very object that manage() returns.
    QCOMPARE(window->options()->submenu(1), window->manage());
}

void TestFileDialog::optionsKeyOpensBrowseMenu()
{
    auto window = startWindow(m_work, {m_work + QLatin1String("/dir")});
    ZSoftKey *keys = window->getSoftKey();
    // shownText() is the label on display, which changes while a menu is open: Options and Back
    // become Select and Cancel, and return once the last menu has closed.
    QCOMPARE(keys->shownText(0), QStringLiteral("Options"));
    QCOMPARE(keys->shownText(1), QStringLiteral("Back"));

    TestSupport::pressKey(window.get(), Qt::Key_F1);
    QCOMPARE(keys->openMenu(), window->options());
    QCOMPARE(window->options()->currentIndex(), 0);
    QCOMPARE(keys->shownText(0), QStringLiteral("Select"));
    QCOMPARE(keys->shownText(1), QStringLiteral("Cancel"));

    // Into the manage submenu and out again; the right key closes one level.
    TestSupport::pressKey(window.get(), Qt::Key_Down);
    TestSupport::pressKey(window.get(), Qt::Key_Return);
    QCOMPARE(keys->openMenu(), window->manage());
    TestSupport::pressKey(window.get(), Qt::Key_F2);
    QCOMPARE(keys->openMenu(), window->options());
    TestSupport::pressKey(window.get(), Qt::Key_F2);
    QCOMPARE(keys->openMenu(), nullptr);
    QCOMPARE(keys->shownText(0), QStringLiteral("Options"));
    // Closing the menu is not a step back: the folder stays.
    QCOMPARE(window->currentFolder(), m_work + QLatin1String("/dir"));
}

void TestFileDialog::startFolder_data()
{
    QTest::addColumn<QStringList>("args");          // "@" stands for the work folder
    QTest::addColumn<QString>("folder");            // currentDir afterwards
    QTest::addColumn<QString>("instruction");
    QTest::addColumn<QStringList>("rows");

    // The row for going up comes first, then folders, then files. Within each group the order is
    // by character code, so capitals precede small letters: Z (90) comes before a (97), and the
    // accented capital (196) comes after both.
    const QStringList all = {QStringLiteral(".."), QStringLiteral("Zeta"), QStringLiteral("alpha.txt"),
                             QStringLiteral("sub"), QString::fromUtf8("\xc3\x84rger"),
                             QStringLiteral("Read.TXT"), QStringLiteral("image.png"), QStringLiteral("notes.txt")};
    QTest::newRow("absolute") << QStringList{QStringLiteral("@/dir")} << "@/dir" << "@/dir" << all;
    // Depends on startFolder() making the work folder the current one before the window starts.
    QTest::newRow("relative-to-working-folder")
        << QStringList{QStringLiteral("dir/sub")} << "@/dir/sub" << "@/dir/sub"
        << QStringList{QStringLiteral(".."), QStringLiteral("inner")};
    // The parts cancel out step by step: dir, sub, back to dir, sub again, inner, back to sub. The
    // doubled slash counts as one.
    QTest::newRow("dot-and-dot-dot-parts")
        << QStringList{QStringLiteral("@/dir/./sub/../sub//inner/..")} << "@/dir/sub" << "@/dir/sub"
        << QStringList{QStringLiteral(".."), QStringLiteral("inner")};
    QTest::newRow("non-ascii-utf8")
        << QStringList{QString::fromUtf8("@/dir/\xc3\x84rger")} << QString::fromUtf8("@/dir/\xc3\x84rger")
        << QString::fromUtf8("@/dir/\xc3\x84rger") << QStringList{QStringLiteral(".."), QStringLiteral("inside")};
    // The window keeps the path it was asked for and shows a message as a row, with the way up
    // still above it.
    QTest::newRow("missing-folder-says-so")
        << QStringList{QStringLiteral("@/dir/nowhere")} << "@/dir/nowhere" << "@/dir/nowhere"
        << QStringList{QStringLiteral(".."), QStringLiteral("[FT_FOLDER_MISSING]")};
    // The pattern is applied to files only, so Zeta and sub stay although they don't match.
    // Read.TXT is kept as well, which shows that case is ignored; image.png drops out.
    QTest::newRow("filter-files-only")
        << QStringList{QStringLiteral("@/dir"), QStringLiteral("*.txt")} << "@/dir" << "@/dir"
        << QStringList{QStringLiteral(".."), QStringLiteral("Zeta"), QStringLiteral("alpha.txt"),
                       QStringLiteral("sub"), QString::fromUtf8("\xc3\x84rger"), QStringLiteral("Read.TXT"),
                       QStringLiteral("notes.txt")};
    // alpha.txt remains because it is a folder. With no file left there is still no message row,
    // unlike for a missing folder.
    QTest::newRow("filter-matching-nothing")
        << QStringList{QStringLiteral("@/dir"), QStringLiteral("*.none")} << "@/dir" << "@/dir"
        << QStringList{QStringLiteral(".."), QStringLiteral("Zeta"), QStringLiteral("alpha.txt"),
                       QStringLiteral("sub"), QString::fromUtf8("\xc3\x84rger")};
    QTest::newRow("empty-filter-lists-all") << QStringList{QStringLiteral("@/dir"), QString()} << "@/dir"
                                            << "@/dir" << all;
    // The "/" after the pattern must not replace the start folder, and the pattern in second place
    // still applies.
    QTest::newRow("arguments-after-filter-ignored")
        << QStringList{QStringLiteral("@/dir"), QStringLiteral("*.png"), QStringLiteral("/"), QStringLiteral("x")}
        << "@/dir" << "@/dir"
        << QStringList{QStringLiteral(".."), QStringLiteral("Zeta"), QStringLiteral("alpha.txt"),
                       QStringLiteral("sub"), QString::fromUtf8("\xc3\x84rger"), QStringLiteral("image.png")};
}

void TestFileDialog::startFolder()
{
    QFETCH(QStringList, args);
    QFETCH(QString, folder);
    QFETCH(QString, instruction);
    QFETCH(QStringList, rows);
    // QFETCH makes local copies, so they can be changed in place. The rows need no replacement, as
    // they hold bare names.
    for (QString &arg : args)
        arg.replace(QLatin1Char('@'), m_work);
    folder.replace(QLatin1Char('@'), m_work);
    instruction.replace(QLatin1Char('@'), m_work);

    // Must come before the window starts, since a relative argument is resolved against the
    // current folder.
    QVERIFY(QDir::setCurrent(m_work));
    auto window = startWindow(m_work, args);
    QCOMPARE(window->currentFolder(), folder);
    QCOMPARE(window->instructText(), instruction);
    QCOMPARE(rowTexts(window.get()), rows);
    QCOMPARE(window->mode(), int(fileDialog::ModeBrowse));
}

// Without a catalogue the keys stand in for the texts, and only the missing
// file is reported, once.
void TestFileDialog::withoutCatalogue()
{
    // Removed before the window is made, so that the start itself meets the missing file.
    QVERIFY(QFile::remove(m_work + QLatin1String("/fm_en-us.lng")));
    // Capturing begins before the window starts, or the report made during the start would be
    // lost.
    StderrCapture capture;
    auto window = startWindow(m_work, {m_work + QLatin1String("/dir")});
    QCOMPARE(window->title(), QStringLiteral("FT_FILEMANAGER"));
    QCOMPARE(window->options()->text(0), QStringLiteral("FT_MKDIR"));
    QCOMPARE(window->manage()->text(3), QStringLiteral("FT_MOVE"));
    // The list must hold exactly this one line, so a further report for each text that can't be
    // found would fail the comparison.
    QCOMPARE(capture.catalogueLines(),
             QByteArrayList{"liblc --debug--: error get lngfile '" + QFile::encodeName(m_work) + "/fm_en-us.lng'"});
}

FM_TEST_MAIN(TestFileDialog)
#include "tst_filedialog.moc"
