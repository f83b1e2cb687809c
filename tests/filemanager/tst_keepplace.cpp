// The user keeps their place: Back and ".." highlight the folder left behind,
// an operation highlights the entry it made or renamed, or the row after the
// one it deleted; a folder entered anew opens with no highlight. The title
// names a pending copy or move, and a file no program opens says so.
#include "fileops_fixture.h"

#include "documentviewer.h"
#include "zmessagedlg.h"

#include <memory>

using namespace FileOps;
using namespace TestSupport;

namespace {

QString current(const fileDialog *window)
{
    return window->listBox()->currentItem() < 0 ? QStringLiteral("<none>") : window->currentName();
}

// Integer division counts whole rows only: a viewport of 100 with rows of 30 shows 3, and a fourth
// that is cut off does not count as in view.
bool currentInView(const fileDialog *window)
{
    const ZListBox *list = window->listBox();
    const int row = list->currentItem();
    const int rows = list->viewport()->height() / list->rowHeight();
    return row >= list->topItem() && row < list->topItem() + rows;
}

// The text is captured by value, because the function returned here runs later, when the popup is
// up.
std::function<void(ZPopup *)> typeAndAccept(const QString &text)
{
    return [text](ZPopup *popup) {
        typeText(popup, text);
        pressKey(popup, Qt::Key_F1);
    };
}

}

class TestKeepPlace : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void goingUp_data();
    void goingUp();
    void enteredAnewHasNoHighlight();
    void leavingMultiSelectKeepsRow();
    void afterOperation_data();
    void afterOperation();
    void farRowScrolledIntoView();
    void placeWhenRowsArriveLater();
    void pendingTitle_data();
    void pendingTitle();
    void nothingOpensFile_data();
    void nothingOpensFile();

private:
    // Opens a window on the given folder; the caller owns it.
    std::unique_ptr<fileDialog> start(const QString &folder);

    std::unique_ptr<HandsetRoot> m_root;
    QString m_dir;
};

// Each row starts from a new root, so an operation in one row can't change the folders of another.
void TestKeepPlace::init()
{
    m_root = std::make_unique<HandsetRoot>();
    QVERIFY(m_root->isValid());
    // The catalogue gives each key its own name in brackets as text. The tests can then look for
    // "[FT_COPY]" without depending on any translation. It has to be written before a window is
    // started.
    QVERIFY(FmTest::writeFile(m_root->work() + QStringLiteral("/fm_en-us.lng"),
                              FmTest::bracketCatalogue(FmTest::allKeys())));
    m_dir = m_root->work() + QStringLiteral("/dir");
    // Seven rows in the window: "..", the folders a, b and sub, then the files f1 to f3. The
    // expected highlights below follow from this order.
    QVERIFY(FmTest::makeTree(m_dir, {"d:a/deeper", "d:b", "d:sub", "f:f1", "f:f2", "f:f3"}));
}

void TestKeepPlace::cleanup()
{
    // The waiting time is shared by all windows and one test changes it. Setting it here restores
    // it even when that test fails halfway.
    fileDialog::setReadingWait(100);
    m_root.reset();
}

std::unique_ptr<fileDialog> TestKeepPlace::start(const QString &folder)
{
    return FmTest::startWindow(m_root->work(), {folder});
}

void TestKeepPlace::goingUp_data()
{
    QTest::addColumn<QString>("from");    // below the test folder
    QTest::addColumn<QString>("keys");    // "back" or "up" (the ".." row), one per step
    QTest::addColumn<QString>("landsIn");
    QTest::addColumn<QString>("highlighted");
    QTest::newRow("back") << "a/deeper" << "back" << "a" << "deeper";
    QTest::newRow("dotdot-row") << "a/deeper" << "up" << "a" << "deeper";
    // The highlight is the folder left by the last step: the first Back goes from "deeper" to "a",
    // the second from "a" to the test folder.
    QTest::newRow("two-levels") << "a/deeper" << "back,back" << "" << "a";
    // Back goes past the missing "gone" to the nearest folder that exists. The folder left has no
    // row there, so nothing is highlighted.
    QTest::newRow("over-missing-folders") << "a/gone/too" << "back" << "a" << "<none>";
    QTest::newRow("from-missing-folder") << "gone" << "back" << "" << "<none>";
}

void TestKeepPlace::goingUp()
{
    QFETCH(QString, from);
    QFETCH(QString, keys);
    QFETCH(QString, landsIn);
    QFETCH(QString, highlighted);
    auto window = start(m_dir + QLatin1Char('/') + from);
    // One key press per part: "back,back" gives two.
    for (const QString &key : keys.split(QLatin1Char(','))) {
        if (key == QLatin1String("back")) {
            pressKey(window.get(), Qt::Key_F2);
        } else {
            // The way up by the list: highlight the ".." row, then open it.
            QVERIFY(goToRow(window.get(), QStringLiteral("..")));
            pressKey(window.get(), Qt::Key_Return);
        }
    }
    // An empty landsIn stands for the test folder itself.
    QCOMPARE(window->currentFolder(), landsIn.isEmpty() ? m_dir : m_dir + QLatin1Char('/') + landsIn);
    QCOMPARE(current(window.get()), highlighted);
}

void TestKeepPlace::enteredAnewHasNoHighlight()
{
    auto window = start(m_dir + QStringLiteral("/a"));
    pressKey(window.get(), Qt::Key_F2);
    QCOMPARE(current(window.get()), QStringLiteral("a"));
    // Down goes on from the place kept.
    pressKey(window.get(), Qt::Key_Down);
    // The kept highlight is a real current row: the key moves on from "a" to the next folder and
    // does not start at the top.
    QCOMPARE(current(window.get()), QStringLiteral("b"));
    pressKey(window.get(), Qt::Key_Return);
    QCOMPARE(window->currentFolder(), m_dir + QStringLiteral("/b"));
    QCOMPARE(window->listBox()->currentItem(), -1);
    // Leaving "b" highlights it, and "a" is then entered from the list, so its opening without a
    // highlight is not owed to its being the first folder seen.
    pressKey(window.get(), Qt::Key_F2);
    QVERIFY(enterFolder(window.get(), QStringLiteral("a")));
    QCOMPARE(window->listBox()->currentItem(), -1);
    // Walking down and back up in a copy keeps the place just the same.
    QVERIFY(goToRow(window.get(), QStringLiteral("deeper")));
    QVERIFY(chooseMenu(window.get(), {"[FT_MANAGE]", "[FT_COPY]"}));
    QCOMPARE(window->mode(), int(fileDialog::ModeCopyTarget));
    // Choosing the copy changes the mode but not the folder, so the row stays.
    QCOMPARE(current(window.get()), QStringLiteral("deeper"));
    // Return still opens the highlighted folder while a copy is pending, and it opens without a
    // highlight as in browsing.
    pressKey(window.get(), Qt::Key_Return);
    QCOMPARE(window->listBox()->currentItem(), -1);
    QVERIFY(goToRow(window.get(), QStringLiteral("..")));
    pressKey(window.get(), Qt::Key_Return);
    QCOMPARE(window->mode(), int(fileDialog::ModeCopyTarget));
    QCOMPARE(current(window.get()), QStringLiteral("deeper"));
}

void TestKeepPlace::leavingMultiSelectKeepsRow()
{
    auto window = start(m_dir);
    QVERIFY(goToRow(window.get(), QStringLiteral("f2")));
    QVERIFY(chooseMenu(window.get(), {"[FT_MULTI_SEL]"}));
    QCOMPARE(window->mode(), int(fileDialog::ModeMultiSelect));
    QCOMPARE(current(window.get()), QStringLiteral("f2"));
    // Moves on within multi-select, so the row kept on leaving must be the latest one and not the
    // one it began with.
    pressKey(window.get(), Qt::Key_Down);
    // In multi-select this key ends the mode; the folder stays the same.
    pressKey(window.get(), Qt::Key_F2);
    QCOMPARE(window->mode(), int(fileDialog::ModeBrowse));
    QCOMPARE(current(window.get()), QStringLiteral("f3"));
}

void TestKeepPlace::afterOperation_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("rows");   // the rows it acts on
    QTest::addColumn<QString>("folder");     // where the listing is afterwards, below the test folder
    QTest::addColumn<QString>("highlighted");
    QTest::newRow("delete-middle") << "delete" << QStringList{"f2"} << "" << "f3";
    // No row follows the last one, so the highlight falls back to the row before it.
    QTest::newRow("delete-last") << "delete" << QStringList{"f3"} << "" << "f2";
    // "sub" is the last folder, and the row after it is the first file.
    QTest::newRow("delete-folder-before-files") << "delete" << QStringList{"sub"} << "" << "f1";
    // The folder is empty afterwards, which leaves the ".." row alone.
    QTest::newRow("delete-only-entry") << "delete" << QStringList{"deeper"} << "a" << "..";
    // Counted from the first deleted row: after "b" comes "sub", which is still there, although
    // "f1" further down went too.
    QTest::newRow("delete-checked") << "multi-delete" << QStringList{"b", "f1"} << "" << "sub";
    // Both rows at the end go, so the nearest one left before them is highlighted.
    QTest::newRow("delete-checked-to-end") << "multi-delete" << QStringList{"f2", "f3"} << "" << "f1";
    QTest::newRow("rename") << "rename" << QStringList{"f1"} << "" << "zz";
    // "e0" sorts before the other files, so the highlight must follow the entry to its new row and
    // not stay at the old position.
    QTest::newRow("rename-file-to-front") << "rename" << QStringList{"f3"} << "" << "e0";
    // The new folder lands between "b" and "sub", away from the highlighted "f1".
    QTest::newRow("new-folder") << "mkdir" << QStringList{"f1"} << "" << "c new";
    QTest::newRow("copy") << "copy" << QStringList{"f2"} << "sub" << "f2";
    QTest::newRow("move") << "move" << QStringList{"b"} << "sub" << "b";
    // Checked in the order f3, f2, but the highlight goes to f2, the first of them in the list.
    QTest::newRow("copy-checked") << "multi-copy" << QStringList{"f3", "f2"} << "sub" << "f2";
}

void TestKeepPlace::afterOperation()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, rows);
    QFETCH(QString, folder);
    QFETCH(QString, highlighted);
    // One row works inside "a". Those that end in "sub" start in the test folder and walk there.
    auto window = start(folder == QLatin1String("a") ? m_dir + QStringLiteral("/a") : m_dir);
    fileDialog *w = window.get();
    const bool multi = operation.startsWith(QLatin1String("multi-"));
    if (multi) {
        QVERIFY(chooseMenu(w, {"[FT_MULTI_SEL]"}));
        QVERIFY(checkRows(w, rows));
    } else {
        QVERIFY(goToRow(w, rows.first()));
    }

    // Matches "delete" and "multi-delete" alike.
    if (operation.endsWith(QLatin1String("delete"))) {
        ModalAnswer yes(pressLeft());
        QVERIFY(chooseMenu(w, {"[FT_MANAGE]", "[FT_DELETE]"}));
        QVERIFY(yes.wasAnswered());
    } else if (operation == QLatin1String("rename")) {
        // The name typed is also the one that must be highlighted afterwards.
        ModalAnswer name(typeAndAccept(highlighted));
        QVERIFY(chooseMenu(w, {"[FT_MANAGE]", "[FT_RENAME]"}));
        QVERIFY(name.wasAnswered());
    } else if (operation == QLatin1String("mkdir")) {
        ModalAnswer name(typeAndAccept(highlighted));
        QVERIFY(chooseMenu(w, {"[FT_MKDIR]"}));
        QVERIFY(name.wasAnswered());
    } else {
        const bool moving = operation.endsWith(QLatin1String("move"));
        QVERIFY(chooseMenu(w, {"[FT_MANAGE]", moving ? "[FT_MOVE]" : "[FT_COPY]"}));
        // The paste goes into the folder shown, so the window has to walk there first.
        QVERIFY(enterFolder(w, QStringLiteral("sub")));
        ModalAnswer yes(pressLeft());
        QVERIFY(chooseMenu(w, {moving ? "[FT_MOVE_HERE]" : "[FT_COPY_HERE]"}));
        QVERIFY(yes.wasAnswered());
    }
    QCOMPARE(window->mode(), int(fileDialog::ModeBrowse));
    // After a paste the window stays in the target folder.
    QCOMPARE(window->currentFolder(), folder.isEmpty() ? m_dir : m_dir + QLatin1Char('/') + folder);
    QCOMPARE(current(w), highlighted);
}

void TestKeepPlace::farRowScrolledIntoView()
{
    QStringList many;
    // Two digits with a leading zero make the sorted order the numeric one: n00 to n79.
    for (int i = 0; i < 80; ++i)
        many << QStringLiteral("f:many/n%1").arg(i, 2, 10, QLatin1Char('0'));
    QVERIFY(FmTest::makeTree(m_dir, many));
    auto window = start(m_dir + QStringLiteral("/many"));
    QVERIFY(goToRow(window.get(), QStringLiteral("n70")));
    {
        ModalAnswer name(typeAndAccept(QStringLiteral("a-first")));
        QVERIFY(chooseMenu(window.get(), {"[FT_MANAGE]", "[FT_RENAME]"}));
        QVERIFY(name.wasAnswered());
    }
    // Row 0 is "..", and "a-first" sorts before all the others, so it is row 1. The list has to
    // scroll back from n70 to show it.
    QCOMPARE(window->listBox()->currentItem(), 1);
    QVERIFY(currentInView(window.get()));
    QVERIFY(goToRow(window.get(), QStringLiteral("n75")));
    {
        ModalAnswer yes(pressLeft());
        QVERIFY(chooseMenu(window.get(), {"[FT_MANAGE]", "[FT_DELETE]"}));
        QVERIFY(yes.wasAnswered());
    }
    QCOMPARE(current(window.get()), QStringLiteral("n76"));
    QVERIFY(currentInView(window.get()));
    // Back from a folder far down the list scrolls to it in the one above.
    pressKey(window.get(), Qt::Key_F2);
    // Made while the window shows the folder above, so entering "many" again has to read it afresh
    // to find it.
    QVERIFY(QDir().mkpath(m_dir + QStringLiteral("/many/n99 folder")));
    QVERIFY(enterFolder(window.get(), QStringLiteral("many")));
    QVERIFY(enterFolder(window.get(), QStringLiteral("n99 folder")));
    pressKey(window.get(), Qt::Key_F2);
    QCOMPARE(current(window.get()), QStringLiteral("n99 folder"));
    pressKey(window.get(), Qt::Key_F2);
    QCOMPARE(current(window.get()), QStringLiteral("many"));
}

void TestKeepPlace::placeWhenRowsArriveLater()
{
    // Never waits: every listing's rows arrive by the event loop, as those of a big folder do.
    fileDialog::setReadingWait(-1);
    auto window = start(m_dir + QStringLiteral("/sub"));
    // This folder has no entries of its own whose rows could be waited for, so the path shown
    // serves as the sign that it was listed.
    QVERIFY(waitFor([&] { return window->instructText() == m_dir + QStringLiteral("/sub"); }));
    pressKey(window.get(), Qt::Key_F2);
    // The seven rows of the test folder: "..", three folders and three files.
    QVERIFY(waitFor([&] { return window->listBox()->count() == 7; }));
    QCOMPARE(current(window.get()), QStringLiteral("sub"));

    // A key pressed before the rows are there wins over the place kept.
    pressKey(window.get(), Qt::Key_Return);
    QVERIFY(waitFor([&] { return window->instructText() == m_dir + QStringLiteral("/sub"); }));
    pressKey(window.get(), Qt::Key_F2);
    // No events have been handled since the key press, so the list still has one row and the rest
    // are to come.
    QCOMPARE(window->listBox()->count(), 1);
    // Highlights the one row there is, "..", before the others arrive.
    pressKey(window.get(), Qt::Key_Down);
    QVERIFY(waitFor([&] { return window->listBox()->count() == 7; }));
    // The highlight stays on ".." and does not jump to "sub", the folder left.
    QCOMPARE(current(window.get()), QStringLiteral(".."));
}

void TestKeepPlace::pendingTitle_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("title");
    QTest::newRow("copy-one") << "copy" << QStringList{"f1"} << "[FT_COPY_PENDING]f1";
    QTest::newRow("move-folder") << "move" << QStringList{"b"} << "[FT_MOVE_PENDING]b";
    // More than one entry is given as a number, not by names.
    QTest::newRow("copy-checked") << "multi-copy" << QStringList{"f1", "f2", "b"} << "[FT_COPY_PENDING]3 [FT_ENTRIES]";
    // The ".." row does not count as an entry, which leaves one, and a single entry is shown by
    // its name.
    QTest::newRow("move-checked-one") << "multi-move" << QStringList{"..", "f3"} << "[FT_MOVE_PENDING]f3";
    // With nothing checked the title counts zero entries.
    QTest::newRow("copy-none-checked") << "multi-copy" << QStringList{} << "[FT_COPY_PENDING]0 [FT_ENTRIES]";
}

void TestKeepPlace::pendingTitle()
{
    QFETCH(QString, how);
    QFETCH(QStringList, rows);
    QFETCH(QString, title);
    auto window = start(m_dir);
    fileDialog *w = window.get();
    QCOMPARE(w->title(), QStringLiteral("[FT_FILEMANAGER]"));
    const bool moving = how.endsWith(QLatin1String("move"));
    if (how.startsWith(QLatin1String("multi-"))) {
        QVERIFY(chooseMenu(w, {"[FT_MULTI_SEL]"}));
        QVERIFY(checkRows(w, rows));
    } else {
        QVERIFY(goToRow(w, rows.first()));
    }
    QVERIFY(chooseMenu(w, {"[FT_MANAGE]", moving ? "[FT_MOVE]" : "[FT_COPY]"}));
    // The title changes as soon as the operation is chosen, before any target is.
    QCOMPARE(w->title(), title);
    // It stays while the user walks to the destination.
    QVERIFY(enterFolder(w, QStringLiteral("a")));
    QCOMPARE(w->title(), title);
    // The path line follows the walk while the title stays.
    QCOMPARE(w->instructText(), m_dir + QStringLiteral("/a"));

    // Declined, the paste is dropped, and so is the title: the window
    // browses again, as after cancel.
    const bool none = rows.isEmpty();
    // With no entries there is no paste to decline, so that row leaves by the cancel entry.
    if (!none) {
        // The right key declines the question; the left key, used elsewhere, accepts it.
        ModalAnswer no(pressRight());
        QVERIFY(chooseMenu(w, {moving ? "[FT_MOVE_HERE]" : "[FT_COPY_HERE]"}));
        QVERIFY(no.wasAnswered());
        QCOMPARE(w->title(), QStringLiteral("[FT_FILEMANAGER]"));
        QCOMPARE(w->mode(), int(fileDialog::ModeBrowse));
    } else {
        QVERIFY(chooseMenu(w, {moving ? "[FT_CANCEL_MOVE]" : "[FT_CANCEL_COPY]"}));
    }
    QCOMPARE(w->title(), QStringLiteral("[FT_FILEMANAGER]"));

    // Cancelled and pasted ones go back to the program's name too.
    QVERIFY(goToRow(w, QStringLiteral("deeper")));
    QVERIFY(chooseMenu(w, {"[FT_MANAGE]", "[FT_COPY]"}));
    QCOMPARE(w->title(), QStringLiteral("[FT_COPY_PENDING]deeper"));
    QVERIFY(chooseMenu(w, {"[FT_CANCEL_COPY]"}));
    QCOMPARE(w->title(), QStringLiteral("[FT_FILEMANAGER]"));
    QVERIFY(goToRow(w, QStringLiteral("deeper")));
    QVERIFY(chooseMenu(w, {"[FT_MANAGE]", "[FT_COPY]"}));
    // The source lies in "a", so the copy is taken one level up, to a folder that has no "deeper"
    // yet.
    QVERIFY(goToRow(w, QStringLiteral("..")));
    pressKey(w, Qt::Key_Return);
    ModalAnswer yes(pressLeft());
    QVERIFY(chooseMenu(w, {"[FT_COPY_HERE]"}));
    QVERIFY(yes.wasAnswered());
    QCOMPARE(w->title(), QStringLiteral("[FT_FILEMANAGER]"));
    // The copy really took place, so the title was reset by a finished paste and not by one that
    // was dropped.
    QVERIFY(QFileInfo(m_dir + QStringLiteral("/deeper")).isDir());
}

void TestKeepPlace::nothingOpensFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("catcher");     // a program of the desktop takes file URLs
    QTest::addColumn<QString>("shown");    // "notice", "viewer" or "handed-on"
    // The length is given because the data holds zero bytes; without it the array would end after
    // the first eight. 8 + 4 + 4 makes 16.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // The literal is in two parts because the E of ELF is a hexadecimal digit and would otherwise
    // be read as part of the escape.
    const QByteArray binary("\x7f" "ELF\x02\x01\x01\0\0\0", 10);
    QTest::newRow("picture-nothing-opens") << png << false << "notice";
    QTest::newRow("binary-nothing-opens") << binary << false << "notice";
    QTest::newRow("text-own-viewer") << QByteArray("notes\n") << false << "viewer";
    QTest::newRow("binary-desktop-takes-it") << binary << true << "handed-on";
}

void TestKeepPlace::nothingOpensFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, catcher);
    QFETCH(QString, shown);
    // A letter beyond ASCII and a blank, both of which are encoded in a URL, so the name must come
    // back whole when it is handed on.
    const QString name = QStringLiteral("file\xe9 1.dat");
    QVERIFY(FmTest::writeFile(m_dir + QLatin1Char('/') + name, bytes));
    // Stays null in the rows where the desktop takes no files. It must exist before the file is
    // opened.
    std::unique_ptr<UrlCatcher> desktop;
    if (catcher)
        desktop = std::make_unique<UrlCatcher>();
    auto window = start(m_dir);
    // Taken before opening, to show afterwards that the list did not change.
    const QStringList rowsBefore = FmTest::rowTexts(window.get());
    QVERIFY(goToRow(window.get(), name));

    QString seen;
    ModalAnswer answer(
        [&seen](ZPopup *popup) {
            // The type of the popup tells the program's own viewer from a notice.
            seen = qobject_cast<DocumentViewer *>(popup) ? QStringLiteral("viewer") : QStringLiteral("notice");
            // The select key closes a notice as its OK key does; the viewer goes with Back.
            pressKey(popup, seen == QLatin1String("notice") ? Qt::Key_Select : Qt::Key_F2);
        },
        2000);
    pressKey(window.get(), Qt::Key_Return);
    if (shown == QLatin1String("handed-on")) {
        // When the file is handed on, no popup may appear, so here the prepared answer has to go
        // unused.
        QVERIFY(!answer.wasAnswered());
        QCOMPARE(desktop->urls.size(), 1);
        // toLocalFile() undoes the URL's encoding, so the comparison is with the plain path.
        QCOMPARE(desktop->urls.first().toLocalFile(), m_dir + QLatin1Char('/') + name);
    } else {
        QVERIFY(answer.wasAnswered());
        QCOMPARE(seen, shown);
        if (shown == QLatin1String("notice")) {
            QCOMPARE(answer.seenTitle(), QStringLiteral("[FT_ERROR]"));
            QCOMPARE(answer.seenText(), QStringLiteral("[FT_NO_PROGRAM]") + name);
        }
    }
    // The list stays as it was, on the same row.
    QCOMPARE(FmTest::rowTexts(window.get()), rowsBefore);
    // Neither the popup nor handing the file on may move the highlight.
    QCOMPARE(current(window.get()), name);
}

FM_TEST_MAIN(TestKeepPlace)
#include "tst_keepplace.moc"
