/*
 * Drives the file manager's window almost wholly by key presses, then checks what it shows:
 * folder, rows, menus, mode and the line under the title. Before every test, init() makes a new
 * handset root with a small folder tree and a catalogue that shows texts as their keys in
 * brackets, so menus can be compared as plain strings. Each test then starts its own window on
 * that root. The helpers reach rows and menu entries by counting Up and Down presses, so the order
 * of rows and entries is part of what the tests rely on. Files the window opens end up in
 * m_opened, through a URL handler that init() sets and cleanup() takes away.
 */
#include "filedialog.h"

#include "fmtest.h"
#include "folderlisting.h"
#include "testsupport.h"
#include "zlistbox.h"
#include "zmessagedlg.h"
#include "zoptionsmenu.h"
#include "zsoftkey.h"

#include <QDesktopServices>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace FmTest;
using TestSupport::pressKey;

// Catches the documents the window hands to the application manager.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // Grows in the order of the calls. The object outlives the single test, so init() has to empty
    // the list.
    QList<QUrl> urls;
public slots:
    // Qt calls this by name, so it must stay a slot taking one QUrl, and its name must match the
    // string given to setUrlHandler() in init().
    void open(const QUrl &url) { urls << url; }
};

// Walking through folders, the menus of the four modes, the selection modes,
// opening files, About and quitting.
class TestNavigation : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void menus_data();
    void menus();
    void walkDownAndUp();
    void dotDotAtRoot();
    void backKey_data();
    void backKey();
    void targetModeKeepsMenuWhileWalking();
    void multiSelectRowsDoNotNavigate();
    void checkAllAndNone();
    void checkedCount();
    void openFile();
    void openFileAtRoot();
    void vanishedFile();
    void about();
    void quitQuestionDeclined();
    void quitQuestionAccepted();
    void quitFromMenu();
    void unknownModeHasNoMenu();

private:
    // The root exists only between init() and cleanup(), and the two paths below are valid just as
    // long.
    std::unique_ptr<TestSupport::HandsetRoot> m_root;
    QString m_work;
    QString m_dir;
    OpenedUrls m_opened;
};

namespace {

// A count of zero or less presses nothing, which the callers use when the wanted row is already
// current.
void press(fileDialog *window, Qt::Key key, int times = 1)
{
    for (int i = 0; i < times; ++i)
        pressKey(window, key);
}

// Walks from the current row to the named one and presses Return on it. In a newly entered folder
// the current item is -1, so reaching row 1 takes 1 - (-1) = 2 presses of Down: the first lands on
// row 0. A failed check here ends only this helper; the calling test records the failure but runs
// on.
void activateRow(fileDialog *window, const QString &name)
{
    const int index = rowTexts(window).indexOf(name);
    QVERIFY2(index >= 0, qPrintable(name));
    const int current = window->listBox()->currentItem();
    if (current >= 0 && index < current)
        press(window, Qt::Key_Up, current - index);
    else
        press(window, Qt::Key_Down, index - current);
    // Makes sure the walk ended on the wanted row, as Return on a neighbour would open something
    // else.
    QCOMPARE(window->listBox()->currentItem(), index);
    press(window, Qt::Key_Return);
}

// Opens the options menu and runs entry `index` (counted from the top).
void runMenuEntry(fileDialog *window, int index)
{
    // The menu opens with its first entry current, so `index` presses of Down reach the entry.
    // What an index means depends on the mode: 2 is the multiple selection when browsing, Cancel
    // in the target modes and "select none" in the multiple selection.
    press(window, Qt::Key_F1);
    press(window, Qt::Key_Down, index);
    press(window, Qt::Key_Return);
}

// With the named row current: Options, Manage, then entry `index` of the submenu.
void runManageEntry(fileDialog *window, const QString &row, int manageIndex, int index)
{
    // The row must be at or below the current one, since a negative count presses nothing. With no
    // current row, "a" at row 1 takes 1 - (-1) = 2 presses.
    const int rowIndex = rowTexts(window).indexOf(row);
    press(window, Qt::Key_Down, rowIndex - window->listBox()->currentItem());
    runMenuEntry(window, manageIndex);
    // Return on the Manage entry has opened its submenu, again with the first entry current, so in
    // browsing 2 is Copy and 3 is Move.
    press(window, Qt::Key_Down, index);
    press(window, Qt::Key_Return);
}

// The form menuEntries() gives, joined with "|": each entry as its text and the slot it runs, with
// a submenu in brackets and its entries parted by commas. The order matters beyond this
// comparison: the tests reach Manage as entry 1 and the multiple selection as entry 2, and count
// About and Quit from the end.
const QString browseMenu = QStringLiteral(
    "[FT_MKDIR] -> createDir()|[FT_MANAGE] -> [[FT_RENAME] -> rename(), [FT_DELETE] -> del(), "
    "[FT_COPY] -> copy(), [FT_MOVE] -> move(), [FT_DETAILS] -> details()]|[FT_MULTI_SEL] -> multiSelect()|[FT_ABOUT] -> about()|"
    "[FT_QUIT] -> quit_app()");

}

void TestNavigation::init()
{
    m_root = std::make_unique<TestSupport::HandsetRoot>();
    QVERIFY(m_root->isValid());
    m_work = m_root->work();
    m_dir = m_work + QLatin1String("/dir");
    // A test that needs other texts writes this file again before it starts its window.
    QVERIFY(writeFile(m_work + QLatin1String("/fm_en-us.lng"), bracketCatalogue(allKeys())));
    // In the listing this gives five rows: "..", a, b, file.txt and other, numbered 0 to 4. The
    // tests' row checks and counts build on that.
    QVERIFY(makeTree(m_dir, {QStringLiteral("d:a/deeper"), QStringLiteral("d:b"), QStringLiteral("f:file.txt"),
                             QStringLiteral("f:other")}));
    m_opened.urls.clear();
    // While this handler is set, file URLs go to m_opened and no real application is started for
    // them.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opened, "open");
}

void TestNavigation::cleanup()
{
    // The handler is registered for the whole process, so it is taken back before the next test
    // sets its own.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // The windows are local to the tests and already gone here, so none is still showing the
    // folder being removed.
    m_root.reset();
}

// A route is a list of steps parted by commas, which menus() turns into keys. The last two rows
// leave a mode again and expect the full browsing menu, so nothing of the other mode's menu may
// remain.
void TestNavigation::menus_data()
{
    QTest::addColumn<QString>("route");   // how the user gets there
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("entries");

    QTest::newRow("browse") << "" << int(fileDialog::ModeBrowse) << browseMenu;
    QTest::newRow("copy-target") << "copy" << int(fileDialog::ModeCopyTarget)
                                 << "[FT_MKDIR] -> createDir()|[FT_COPY_HERE] -> copy_to()|"
                                    "[FT_CANCEL_COPY] -> cancel()|[FT_ABOUT] -> about()|[FT_QUIT] -> quit_app()";
    QTest::newRow("move-target") << "move" << int(fileDialog::ModeMoveTarget)
                                 << "[FT_MKDIR] -> createDir()|[FT_MOVE_HERE] -> move_to()|"
                                    "[FT_CANCEL_MOVE] -> cancel()|[FT_ABOUT] -> about()|[FT_QUIT] -> quit_app()";
    QTest::newRow("multi-select")
        << "multi" << int(fileDialog::ModeMultiSelect)
        << "[FT_MANAGE] -> [[FT_DELETE] -> multi_del(), [FT_COPY] -> multi_copy(), [FT_MOVE] -> multi_move()]|"
           "[FT_SEL_ALL] -> multiSelectAll()|[FT_SEL_NON] -> multiSelectNon()|[FT_ABOUT] -> about()|"
           "[FT_QUIT] -> quit_app()";
    QTest::newRow("multi-select-and-back") << "multi,back" << int(fileDialog::ModeBrowse) << browseMenu;
    QTest::newRow("copy-target-and-cancel") << "copy,cancel" << int(fileDialog::ModeBrowse) << browseMenu;
}

void TestNavigation::menus()
{
    QFETCH(QString, route);
    QFETCH(int, mode);
    QFETCH(QString, entries);
    auto window = startWindow(m_work, {m_dir});
    // An empty route gives no steps and checks the menu as the window starts. "multi" and "cancel"
    // both run entry 2, but of different menus: "copy,cancel" first enters the target mode, whose
    // entry 2 is Cancel.
    for (const QString &step : route.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("copy"))
            runManageEntry(window.get(), QStringLiteral("a"), 1, 2);
        else if (step == QLatin1String("move"))
            runManageEntry(window.get(), QStringLiteral("a"), 1, 3);
        else if (step == QLatin1String("multi"))
            runMenuEntry(window.get(), 2);
        else if (step == QLatin1String("cancel"))
            runMenuEntry(window.get(), 2);
        else if (step == QLatin1String("back"))
            press(window.get(), Qt::Key_F2);
    }
    QCOMPARE(window->mode(), mode);
    QCOMPARE(menuEntries(window->options()).join(QLatin1Char('|')), entries);
    // Compares pointers: the left key must open the very menu object checked above, not another
    // with the same texts.
    QCOMPARE(window->getSoftKey()->optMenu(0), window->options());
    // The target menus have no Manage entry, and its submenu must be emptied too, not just left
    // out.
    if (mode == fileDialog::ModeCopyTarget || mode == fileDialog::ModeMoveTarget)
        QCOMPARE(window->manage()->count(), 0);
    // Changing modes by these routes never leaves the folder.
    QCOMPARE(window->currentFolder(), m_dir);
}

void TestNavigation::walkDownAndUp()
{
    auto window = startWindow(m_work, {m_dir});
    activateRow(window.get(), QStringLiteral("a"));
    QCOMPARE(window->currentFolder(), m_dir + QLatin1String("/a"));
    QCOMPARE(window->instructText(), m_dir + QLatin1String("/a"));
    QCOMPARE(rowTexts(window.get()), (QStringList{QStringLiteral(".."), QStringLiteral("deeper")}));
    // Entering a folder leaves no row current; activateRow() counts from this -1.
    QCOMPARE(window->listBox()->currentItem(), -1);

    activateRow(window.get(), QStringLiteral("deeper"));
    QCOMPARE(window->currentFolder(), m_dir + QLatin1String("/a/deeper"));
    activateRow(window.get(), QStringLiteral(".."));
    QCOMPARE(window->currentFolder(), m_dir + QLatin1String("/a"));
    activateRow(window.get(), QStringLiteral(".."));
    QCOMPARE(window->currentFolder(), m_dir);
    // Folders come before files, and the rows are the same as before the walk down.
    QCOMPARE(rowTexts(window.get()), (QStringList{QStringLiteral(".."), QStringLiteral("a"), QStringLiteral("b"),
                                                  QStringLiteral("file.txt"), QStringLiteral("other")}));
    QCOMPARE(window->mode(), int(fileDialog::ModeBrowse));
}

void TestNavigation::dotDotAtRoot()
{
    // The root has a ".." row too; activating it must change neither the folder nor the rows.
    auto window = startWindow(m_work, {QStringLiteral("/")});
    const QStringList rows = rowTexts(window.get());
    activateRow(window.get(), QStringLiteral(".."));
    QCOMPARE(window->currentFolder(), QStringLiteral("/"));
    QCOMPARE(window->instructText(), QStringLiteral("/"));
    QCOMPARE(rowTexts(window.get()), rows);
}

// Qt Test calls this before init() has made the root for a row, so "@" stands for m_dir and
// backKey() puts the path in. The rows show three effects of Back: when browsing it goes up one
// folder, in the multiple selection it only ends the mode, and in a copy target it does both.
void TestNavigation::backKey_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("mode");

    QTest::newRow("top-level-folder-to-root") << "/usr" << "" << "/" << int(fileDialog::ModeBrowse);
    QTest::newRow("second-level-to-first") << "/usr/share" << "" << "/usr" << int(fileDialog::ModeBrowse);
    QTest::newRow("deep-folder") << "@/a/deeper" << "" << "@/a" << int(fileDialog::ModeBrowse);
    QTest::newRow("multi-select-stays") << "@" << "multi" << "@" << int(fileDialog::ModeBrowse);
    QTest::newRow("copy-target-leaves-copy") << "@" << "copy" << "@/.." << int(fileDialog::ModeBrowse);
}

void TestNavigation::backKey()
{
    QFETCH(QString, start);
    QFETCH(QString, route);
    QFETCH(QString, after);
    QFETCH(int, mode);
    start.replace(QLatin1Char('@'), m_dir);
    // Cleaning is needed for "@/..", which becomes the work folder, the form in which the window
    // names it.
    after = QDir::cleanPath(after.replace(QLatin1Char('@'), m_dir));
    // The rows under /usr use folders of the machine the test runs on, which need not exist.
    if (!QFileInfo(start).isDir())
        QSKIP("this system has no such folder");
    auto window = startWindow(m_work, {start});
    if (route == QLatin1String("multi"))
        runMenuEntry(window.get(), 2);
    else if (route == QLatin1String("copy"))
        runManageEntry(window.get(), QStringLiteral("a"), 1, 2);
    // Read before Back is pressed, to compare with afterwards. It is whatever the route left
    // there, in the copy row the marked folder "a".
    const QString pending = window->pendingSource();

    press(window.get(), Qt::Key_F2);
    QCOMPARE(window->currentFolder(), after);
    QCOMPARE(window->instructText(), after);
    QCOMPARE(window->mode(), mode);
    QVERIFY(!window->listBox()->hasCheckBoxes());
    // A target mode lists folders only, so comparing with a fresh listing of folders and files
    // also shows that the rows were read again for browsing.
    QCOMPARE(rowTexts(window.get()), FolderListing::read(after, QString(), FolderListing::FoldersAndFiles).rowNames());
    // Leaving a target mode abandons the copy but leaves its source as it was.
    QCOMPARE(window->pendingSource(), pending);
}

// Walking in a target mode keeps the menus: nothing is rebuilt, so no text is
// looked up again (a missing key would be reported at each rebuild).
void TestNavigation::targetModeKeepsMenuWhileWalking()
{
    // A key left out of the catalogue is shown as its bare name and reported on stderr at each
    // lookup, which makes rebuilding the menu visible.
    QVERIFY(writeFile(m_work + QLatin1String("/fm_en-us.lng"),
                      bracketCatalogue(allKeys(), {"FT_COPY_HERE", "FT_MKDIR"})));
    auto window = startWindow(m_work, {m_dir});
    runManageEntry(window.get(), QStringLiteral("file.txt"), 1, 2);
    QCOMPARE(window->mode(), int(fileDialog::ModeCopyTarget));
    QCOMPARE(window->pendingSource(), m_dir + QLatin1String("/file.txt"));
    QCOMPARE(rowTexts(window.get()), (QStringList{QStringLiteral(".."), QStringLiteral("a"), QStringLiteral("b")}));

    // Started only now, because entering the target mode has already looked up both missing keys.
    StderrCapture capture;
    activateRow(window.get(), QStringLiteral("a"));
    QCOMPARE(window->currentFolder(), m_dir + QLatin1String("/a"));
    activateRow(window.get(), QStringLiteral("deeper"));
    activateRow(window.get(), QStringLiteral(".."));
    QCOMPARE(window->mode(), int(fileDialog::ModeCopyTarget));
    // The bare key without brackets proves that the text is really missing, so the silence checked
    // next means that no lookup took place.
    QCOMPARE(window->options()->text(1), QStringLiteral("FT_COPY_HERE"));
    QCOMPARE(capture.catalogueLines(), QByteArrayList());

    // Back rebuilds for browsing, looking the texts up afresh.
    StderrCapture rebuild;
    press(window.get(), Qt::Key_F2);
    QCOMPARE(window->mode(), int(fileDialog::ModeBrowse));
    // One line only: the browsing menu has FT_MKDIR but no FT_COPY_HERE.
    QCOMPARE(rebuild.catalogueLines(), QByteArrayList{"liblc --debug--: error get key 'FT_MKDIR'"});
}

void TestNavigation::multiSelectRowsDoNotNavigate()
{
    auto window = startWindow(m_work, {m_dir});
    runMenuEntry(window.get(), 2);
    QCOMPARE(window->mode(), int(fileDialog::ModeMultiSelect));
    activateRow(window.get(), QStringLiteral("a"));
    activateRow(window.get(), QStringLiteral("file.txt"));
    QCOMPARE(window->currentFolder(), m_dir);
    QCOMPARE(window->mode(), int(fileDialog::ModeMultiSelect));
    QVERIFY(m_opened.urls.isEmpty());
    // The select key checks the rows instead.
    QCOMPARE(rowChecks(window.get()), (QList<bool>{false, true, false, true, false}));
}

void TestNavigation::checkAllAndNone()
{
    auto window = startWindow(m_work, {m_dir});
    runMenuEntry(window.get(), 2);
    // In this menu entry 1 selects all and entry 2 selects none. Both act on all five rows, ".."
    // included.
    runMenuEntry(window.get(), 1);
    QCOMPARE(rowChecks(window.get()), QList<bool>(5, true));
    runMenuEntry(window.get(), 2);
    QCOMPARE(rowChecks(window.get()), QList<bool>(5, false));
    QCOMPARE(window->currentFolder(), m_dir);
}

// The line under the title counts the checked entries at every change, the
// ".." row left out; with none checked it names the folder.
void TestNavigation::checkedCount()
{
    // Leaves the two keys out of the bracketed texts and adds them with readable ones. A single
    // checked entry has a key of its own, without a number to fill in.
    QVERIFY(writeFile(m_work + QLatin1String("/fm_en-us.lng"),
                      bracketCatalogue(allKeys(), {"FT_CHECKED", "FT_CHECKED_ONE"})
                          + "FT_CHECKED = %1 checked\nFT_CHECKED_ONE = one checked\n"));
    auto window = startWindow(m_work, {m_dir});
    runMenuEntry(window.get(), 2);
    QCOMPARE(window->mode(), int(fileDialog::ModeMultiSelect));
    QCOMPARE(window->instructText(), m_dir);
    activateRow(window.get(), QStringLiteral("a"));
    QCOMPARE(window->instructText(), QStringLiteral("one checked"));
    activateRow(window.get(), QStringLiteral("file.txt"));
    QCOMPARE(window->instructText(), QStringLiteral("2 checked"));
    activateRow(window.get(), QStringLiteral("a"));
    QCOMPARE(window->instructText(), QStringLiteral("one checked"));
    // This checks the ".." row, yet the count stays at one.
    activateRow(window.get(), QStringLiteral(".."));
    QCOMPARE(window->instructText(), QStringLiteral("one checked"));
    runMenuEntry(window.get(), 1);
    QCOMPARE(rowChecks(window.get()), QList<bool>(5, true));
    // Five rows are checked, but ".." doesn't count: 5 - 1 = 4. Unchecking it next leaves the 4 as
    // it is.
    QCOMPARE(window->instructText(), QStringLiteral("4 checked"));
    activateRow(window.get(), QStringLiteral(".."));
    QCOMPARE(window->instructText(), QStringLiteral("4 checked"));
    runMenuEntry(window.get(), 2);
    QCOMPARE(window->instructText(), m_dir);
    // Back in browsing, nothing is counted.
    runMenuEntry(window.get(), 1);
    // The entries have just been checked again, so the folder's path can return only because Back
    // ends the mode.
    press(window.get(), Qt::Key_F2);
    QCOMPARE(window->mode(), int(fileDialog::ModeBrowse));
    QCOMPARE(window->instructText(), m_dir);
}

void TestNavigation::openFile()
{
    auto window = startWindow(m_work, {m_dir});
    const QStringList rows = rowTexts(window.get());
    activateRow(window.get(), QStringLiteral("file.txt"));
    // Waits for the URL, as it may arrive only after the key press has returned.
    QTRY_COMPARE(m_opened.urls.size(), 1);
    QCOMPARE(m_opened.urls[0].toLocalFile(), m_dir + QLatin1String("/file.txt"));
    QCOMPARE(rowTexts(window.get()), rows);
    QCOMPARE(window->currentFolder(), m_dir);
    // The opened file stays the current row, so the user can go on from there.
    QCOMPARE(window->listBox()->currentItem(), rows.indexOf(QStringLiteral("file.txt")));
}

// At the root the path handed over is "//name"; the application manager gets
// the file it names.
void TestNavigation::openFileAtRoot()
{
    // Takes a file from the machine's real root, hidden ones included, so the window must list
    // hidden files too for activateRow() to find it.
    const QStringList files = QDir(QStringLiteral("/")).entryList(QDir::Files | QDir::Hidden);
    if (files.isEmpty())
        QSKIP("the root folder holds no file to open");
    auto window = startWindow(m_work, {QStringLiteral("/")});
    activateRow(window.get(), files.first());
    QTRY_COMPARE(m_opened.urls.size(), 1);
    // "//name" must not reach the handler as a URL whose host is the name.
    QCOMPARE(m_opened.urls[0].host(), QString());
    QCOMPARE(m_opened.urls[0].toLocalFile(), QLatin1Char('/') + files.first());
    QCOMPARE(window->currentFolder(), QStringLiteral("/"));
}

// A file removed after the listing counts as no file: the window goes where it
// was and says that nothing is there; Back returns to the folder it was in.
void TestNavigation::vanishedFile()
{
    auto window = startWindow(m_work, {m_dir});
    // Removed after the window has read the folder, so the row is still there to be activated.
    QVERIFY(QFile::remove(m_dir + QLatin1String("/other")));
    activateRow(window.get(), QStringLiteral("other"));
    QVERIFY(m_opened.urls.isEmpty());
    // The notice takes the place of the entries as a row of its own, and ".." stays above it.
    QCOMPARE(rowTexts(window.get()), (QStringList{QStringLiteral(".."), QStringLiteral("[FT_FOLDER_MISSING]")}));
    QCOMPARE(window->currentFolder(), m_dir + QLatin1String("/other"));
    TestSupport::pressKey(window.get(), Qt::Key_F2);
    QCOMPARE(window->currentFolder(), m_dir);
}

void TestNavigation::about()
{
    auto window = startWindow(m_work, {m_dir});
    QString text;
    QString iconName;
    int type = 0;
    // Has to be set up before the keys are pressed: the box is modal, so the Return below comes
    // back only after this answer has closed it. The box is gone by then, which is why its text,
    // type and icon are copied out here.
    TestSupport::ModalAnswer answer([&](ZPopup *popup) {
        // Were the popup of another kind, text would stay empty and the checks below would fail.
        if (auto *box = qobject_cast<ZMessageDlg *>(popup)) {
            text = box->text();
            type = box->dialogType();
        }
        iconName = popup->titleIconName();
        pressKey(popup, Qt::Key_F1);
    });
    // About is the one but last entry: up from the first wraps to the last.
    press(window.get(), Qt::Key_F1);
    press(window.get(), Qt::Key_Up, 2);
    press(window.get(), Qt::Key_Return);
    QVERIFY(answer.wasAnswered());
    QCOMPARE(answer.seenTitle(), QStringLiteral("[FT_ABOUT]"));
    QCOMPARE(type, int(ZMessageDlg::TypeInform));
    QCOMPARE(iconName, QStringLiteral("info_pop.bmp"));
    QVERIFY2(text.startsWith(QLatin1String("[FT_FILEMANAGER]\n")), qPrintable(text));
    QCOMPARE(text, QStringLiteral("[FT_FILEMANAGER]\n\n[FT_ABOUT_TEXT]"));
    QCOMPARE(window->currentFolder(), m_dir);
    QCOMPARE(ZPopup::activeModal(), nullptr);
}

void TestNavigation::quitQuestionDeclined()
{
    auto window = startWindow(m_work, {QStringLiteral("/")});
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
    TestSupport::ModalAnswer answer(TestSupport::pressRight());
    // The root has no folder above it, so Back asks whether to quit instead of going up.
    press(window.get(), Qt::Key_F2);
    QVERIFY(answer.wasAnswered());
    QCOMPARE(answer.seenTitle(), QStringLiteral("[FT_QUIT]"));
    QCOMPARE(answer.seenText(), QStringLiteral("[FT_CONFIRM_QUIT]"));
    // Lets posted events run first; a quit that was only queued would otherwise go unnoticed by
    // the count below.
    QVERIFY(TestSupport::processPosted());
    QCOMPARE(quitting.count(), 0);
    QCOMPARE(window->currentFolder(), QStringLiteral("/"));
    QCOMPARE(window->mode(), int(fileDialog::ModeBrowse));
    QVERIFY(window->isVisible());
}

// quit() ends the application's event loop, so these run inside one, as the
// program does, and check that it returns.
void TestNavigation::quitQuestionAccepted()
{
    auto window = startWindow(m_work, {QStringLiteral("/")});
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
    TestSupport::ModalAnswer answer(TestSupport::pressLeft());
    // A zero timer fires only once exec() is running, so the question and its answer happen inside
    // the loop that quit() must end.
    QTimer::singleShot(0, window.get(), [&] { press(window.get(), Qt::Key_F2); });
    // Keeps a failure from hanging the test: if nothing quits within ten seconds, exec() returns
    // 42 and the comparison with 0 fails.
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(42); });
    const int result = QCoreApplication::exec();
    QCOMPARE(result, 0);
    QVERIFY(answer.wasAnswered());
    QCOMPARE(answer.seenTitle(), QStringLiteral("[FT_QUIT]"));
    QCOMPARE(quitting.count(), 1);
}

void TestNavigation::quitFromMenu()
{
    auto window = startWindow(m_work, {m_dir});
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
    // The last entry, without a question.
    QTimer::singleShot(0, window.get(), [&] {
        // Up from the first entry wraps to the last, which is Quit. No ModalAnswer is waiting, so
        // a question would stay open until the timer below ends the loop with 42.
        press(window.get(), Qt::Key_F1);
        press(window.get(), Qt::Key_Up);
        press(window.get(), Qt::Key_Return);
    });
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(42); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(quitting.count(), 1);
    QCOMPARE(ZPopup::activeModal(), nullptr);
}

// A mode the window doesn't know gets empty menus and none on the key.
void TestNavigation::unknownModeHasNoMenu()
{
    auto window = startWindow(m_work, {m_dir});
    // No key leads to such a mode, so it is set directly.
    window->listDir(m_dir, 7);
    QCOMPARE(window->mode(), 7);
    QCOMPARE(window->options()->count(), 0);
    QCOMPARE(window->manage()->count(), 0);
    QCOMPARE(window->getSoftKey()->optMenu(0), nullptr);
    // Like the target modes, an unknown mode lists folders without files.
    QCOMPARE(rowTexts(window.get()), (QStringList{QStringLiteral(".."), QStringLiteral("a"), QStringLiteral("b")}));
    // The emptied menus must be filled again once a known mode returns.
    window->listDir(m_dir, fileDialog::ModeBrowse);
    QCOMPARE(menuEntries(window->options()).join(QLatin1Char('|')), browseMenu);
}

FM_TEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
