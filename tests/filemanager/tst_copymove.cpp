// Copy and move, driven as a user does: a row made current with the keys, the
// manage submenu, the walk to the destination, the paste entry, the
// confirmation answered with a soft key.
#include "fileops_fixture.h"
#include "pastecases.h"

#include "shellcommands.h"

#include <QFileInfo>
#include <QSet>

#include <memory>
#include <sys/stat.h>
#include <utime.h>

using namespace FileOps;
using namespace TestSupport;

// Drives a fileDialog window through copy and move and checks each stage from outside: the mode,
// the pending source, the confirmation text, the commands run and the files on disk. The usual
// path starts in work/, marks entries in src, walks up and into dst while the window stays in a
// target mode, and pastes there. init() builds a new tree and window for each run, so no state
// carries over. Recorders and ModalAnswer objects must exist before the menu choice they observe,
// because the confirmation is answered while chooseMenu() is still running.
class TestCopyMove : public QObject, protected Fixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void oneEntry_data();
    void oneEntry();
    void checkedEntries_data();
    void checkedEntries();
    void declinedOneEntry_data();
    void declinedOneEntry();
    void declinedCheckedEntries_data();
    void declinedCheckedEntries();
    void nothingChecked();
    void refusedSource_data();
    void refusedSource();
    void folderCreatedWhileCopyPending();
    void rootFolderSourceIsRecordedWithOneSlash();
    void collectOutsideMultiSelect();

private:
    bool enter(const QString &name) { return enterFolder(m_window.get(), name); }
    // Nothing is marked, and the title, the listing and the menu all say so.
    void expectNothingMarked(const QString &pasteEntry);
    void prepareTree();

    // Absolute paths set by prepareTree(). The tests compare them as plain strings with
    // pendingSource() and currentFolder(), so they must not end in a slash.
    QString m_src;
    QString m_dst;
};

// Qt Test calls this before each test function and again for each data row, so a move in one row
// cannot leave src short of files for the next. The tree is written before the window opens on
// work().
void TestCopyMove::init()
{
    if (!makeRoot())
        return;
    prepareTree();
    openWindow(work());
}

void TestCopyMove::cleanup()
{
    closeAll();
}

void TestCopyMove::prepareTree()
{
    // work/: dst/ (empty), src/ with a file, a folder tree and a second file.
    m_src = work() + "/src";
    m_dst = work() + "/dst";
    QVERIFY(QDir().mkpath(m_src + "/tree/inner"));
    QVERIFY(QDir().mkpath(m_dst));
    QVERIFY(writeFile(m_src + "/a.txt", "alpha\n"));
    QVERIFY(writeFile(m_src + "/b.txt", "beta\n"));
    QVERIFY(writeFile(m_src + "/tree/inner/leaf", "leaf\n"));
    // Mode and time are set after the content, since writing would renew the time. Both differ
    // from what a plain new file gets (0644 under umask 022, and the current time), so oneEntry()
    // can tell a preserving copy from a plain one.
    QVERIFY(::chmod(QFile::encodeName(m_src + "/tree/inner/leaf").constData(), 0640) == 0);
    struct utimbuf old = {1000000000, 1000000000};
    QVERIFY(::utime(QFile::encodeName(m_src + "/tree/inner/leaf").constData(), &old) == 0);
}

// Shared end state of the two declined tests. The mode alone would not be enough: a stale title or
// a paste entry left in the menu would still offer an action that has no source. A failed check
// returns from this helper only, but the calling test is still recorded as failed.
void TestCopyMove::expectNothingMarked(const QString &pasteEntry)
{
    fileDialog *w = m_window.get();
    QCOMPARE(w->mode(), int(fileDialog::ModeBrowse));
    QVERIFY(w->pendingSource().isEmpty());
    QCOMPARE(w->title(), QString("FT_FILEMANAGER"));
    const QString menu = FmTest::menuEntries(w->options()).join(", ");
    QVERIFY2(!menu.contains(pasteEntry) && menu.contains("FT_MULTI_SEL"), qPrintable(menu));
}

void TestCopyMove::oneEntry_data()
{
    // Qt Test matches row values to columns by position, so this column and the moving column have
    // to stay in the order in which addPasteRows() fills them.
    QTest::addColumn<QString>("entry");
    FileOps::addMovingColumn();
    FileOps::addPasteRows("file", "a.txt");
    FileOps::addPasteRows("folder-tree", "tree");
}

void TestCopyMove::oneEntry()
{
    QFETCH(bool, moving);
    QFETCH(QString, entry);
    fileDialog *w = m_window.get();
    // Taken before anything is marked; the expected contents of both folders after the paste are
    // worked out from this list.
    const QStringList treeBefore = tree(m_src);

    QVERIFY(enter("src"));
    QVERIFY(goToRow(w, entry));
    QVERIFY(chooseMenu(w, {"FT_MANAGE", moving ? "FT_MOVE" : "FT_COPY"}));
    QCOMPARE(w->mode(), int(moving ? fileDialog::ModeMoveTarget : fileDialog::ModeCopyTarget));
    // A single entry is recorded as its full path, while a checked set records only the folder and
    // keeps the names apart (see checkedEntries()).
    QCOMPARE(w->pendingSource(), m_src + "/" + entry);
    // Only folders in a target listing.
    for (int i = 0; i < w->listBox()->count(); ++i)
        QVERIFY(!w->listBox()->item(i)->getSubItemText(w->nameColumnIndex(), 0, true).endsWith(".txt"));

    QVERIFY(goToRow(w, ".."));
    pressKey(w, Qt::Key_Return);
    QCOMPARE(w->currentFolder(), work());
    // Changing folder must not end the pending operation, or the destination could never be
    // reached.
    QCOMPARE(w->mode(), int(moving ? fileDialog::ModeMoveTarget : fileDialog::ModeCopyTarget));
    QVERIFY(enter("dst"));
    QCOMPARE(w->currentFolder(), m_dst);

    PopupRecorder popups;
    DocumentCatcher documents;
    // Capturing starts only after the walk to dst, so the command count below covers the paste
    // alone.
    StdoutCapture out;
    ModalAnswer yes(pressLeft());
    QVERIFY(chooseMenu(w, {moving ? "FT_MOVE_HERE" : "FT_COPY_HERE"}));
    QVERIFY(waitFor([&] { return w->mode() == fileDialog::ModeBrowse; }));
    QVERIFY(yes.wasAnswered());
    QCOMPARE(yes.seenTitle(), QString(moving ? "FT_MOVE" : "FT_COPY"));
    // The message key and the path are joined without a blank. Copying a.txt gives
    // "FT_CONFIRM_COPY", then the path of src/a.txt, then " -> ", the path of dst and " ?".
    QCOMPARE(yes.seenText(), QString((moving ? "FT_CONFIRM_MOVE" : "FT_CONFIRM_COPY") + m_src + "/" + entry + " -> " +
                                     m_dst + " ?"));

    const QString source = m_src + "/" + entry;
    QVERIFY(out.ranMatching(pasteCommand(moving, source, m_dst)));
    // A whole folder tree also takes a single command; the entry is not split into one command per
    // file.
    QCOMPARE(out.commandCount(), 1);

    const QList<PopupRecorder::Seen> runners = popups.runners();
    QCOMPARE(runners.size(), 1);
    // Named as an entry of several is.
    QCOMPARE(runners[0].title, entry);
    QCOMPARE(runners[0].instruction, QString(moving ? "FT_MOVING" : "FT_COPYING") + entry);
    QCOMPARE(runners[0].iconName, QString("recur_enable_pop.bmp"));
    QVERIFY(documents.opened.isEmpty());

    // The destination is listed afresh, in browse mode, with nothing pending.
    QCOMPARE(w->currentFolder(), m_dst);
    QVERIFY(w->pendingSource().isEmpty());
    QVERIFY(goToRow(w, entry));

    // The expectation is built from the old listing: the paths that belong to the entry go into
    // moved, and only a move takes them out of src. For a.txt, moved is just "a.txt"; for tree it
    // includes "tree/inner/leaf". The "/" added to the prefix keeps a sibling whose name merely
    // begins with "tree" from matching.
    QStringList expectedSrc = treeBefore;
    QStringList moved;
    for (const QString &path : treeBefore)
        if (path == entry || path.startsWith(entry + "/"))
            moved.append(path);
    if (moving)
        for (const QString &path : moved)
            expectedSrc.removeAll(path);
    QCOMPARE(tree(m_src), expectedSrc);
    QCOMPARE(tree(m_dst), moved);
    if (entry == "tree") {
        // cp -a and mv keep the mode and the time of each file.
        const QFileInfo leaf(m_dst + "/tree/inner/leaf");
        QCOMPARE(leaf.lastModified().toSecsSinceEpoch(), qint64(1000000000));
        // Qt reports the owner's rights twice, as Owner and as User flags, when the process runs
        // as the file's owner. Mode 0640 therefore reads as 0x4000 + 0x2000 + 0x0400 + 0x0200 +
        // 0x0040 = 0x6640.
        QCOMPARE(int(leaf.permissions() & 0x7777), int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                          QFile::WriteUser | QFile::ReadGroup));
        QCOMPARE(readFile(m_dst + "/tree/inner/leaf"), QByteArray("leaf\n"));
    }
}

void TestCopyMove::checkedEntries_data()
{
    QTest::addColumn<bool>("checkAll");
    FileOps::addMovingColumn();
    FileOps::addPasteRows("two-checked", false);
    // "Check all" checks the ".." row too; it must be skipped.
    FileOps::addPasteRows("all-checked", true);
}

// Follows a checked set from multi-select to the paste. The names are kept as collected, with ".."
// still among them, and that row is dropped only when the commands are made.
void TestCopyMove::checkedEntries()
{
    QFETCH(bool, moving);
    QFETCH(bool, checkAll);
    fileDialog *w = m_window.get();

    QVERIFY(enter("src"));
    QVERIFY(chooseMenu(w, {"FT_MULTI_SEL"}));
    QCOMPARE(w->mode(), int(fileDialog::ModeMultiSelect));
    QStringList names;
    if (checkAll) {
        QVERIFY(chooseMenu(w, {"FT_SEL_ALL"}));
        names = QStringList{"..", "tree", "a.txt", "b.txt"};
    } else {
        QVERIFY(checkRows(w, {"tree", "b.txt"}));
        // The names are expected in listing order, where folders come before files.
        names = QStringList{"tree", "b.txt"};
    }

    StdoutCapture collected;
    QVERIFY(chooseMenu(w, {"FT_MANAGE", moving ? "FT_MOVE" : "FT_COPY"}));
    QCOMPARE(w->mode(), int(moving ? fileDialog::ModeMoveTarget : fileDialog::ModeCopyTarget));
    QCOMPARE(w->pendingSource(), m_src);
    QCOMPARE(w->pendingNames(), names);
    QVERIFY(w->hasMultiSource());
    // Collecting the names also prints them. For two-checked the output is "get item list:",
    // "tree", "b.txt" and the closing line, each on its own line. stop() ends this capture before
    // the one for the paste begins.
    QCOMPARE(collected.stop(), "get item list:\n" + names.join("\n").toUtf8() + "\n================\n");

    QVERIFY(goToRow(w, ".."));
    pressKey(w, Qt::Key_Return);
    QVERIFY(enter("dst"));

    PopupRecorder popups;
    DocumentCatcher documents;
    StdoutCapture out;
    ModalAnswer yes(pressLeft());
    QVERIFY(chooseMenu(w, {moving ? "FT_MOVE_HERE" : "FT_COPY_HERE"}));
    QVERIFY(waitFor([&] { return w->mode() == fileDialog::ModeBrowse; }));
    QVERIFY(yes.wasAnswered());
    QCOMPARE(yes.seenTitle(), QString(moving ? "FT_MOVE" : "FT_COPY"));
    QCOMPARE(yes.seenText(),
             QString((moving ? "FT_CONFIRM_MOVE_MULTI" : "FT_CONFIRM_COPY_MULTI") + m_src + " -> " + m_dst + " ?"));

    QStringList done = names;
    done.removeAll("..");
    // One command per real entry: two for two-checked, and three for all-checked, where four names
    // were collected and ".." is left out.
    QCOMPARE(out.commandCount(), done.size());
    // One popup for the whole set, opening on the first entry.
    const QList<PopupRecorder::Seen> runners = popups.runners();
    QCOMPARE(runners.size(), 1);
    QCOMPARE(runners[0].title, QString(moving ? "FT_MOVE" : "FT_COPY"));
    QCOMPARE(runners[0].instruction, QString((moving ? "FT_MOVING" : "FT_COPYING") + done[0]));
    for (int i = 0; i < done.size(); ++i) {
        const QString source = ShellCommands::joinInFolder(m_src, done[i], ShellCommands::AtRoot::TwoSlashes);
        QVERIFY(out.ranMatching(pasteCommand(moving, source, m_dst)));
    }
    QVERIFY(documents.opened.isEmpty());
    QCOMPARE(w->currentFolder(), m_dst);
    QVERIFY(w->pendingSource().isEmpty());

    QVERIFY(tree(m_dst).contains("tree/inner/leaf"));
    QVERIFY(tree(m_dst).contains("b.txt"));
    QCOMPARE(tree(m_dst).contains("a.txt"), checkAll);
    // b.txt is in both sets, so it stays in src exactly when copying. a.txt is only in the full
    // set, so it leaves src only when moving with everything checked.
    QCOMPARE(QFile::exists(m_src + "/b.txt"), !moving);
    QCOMPARE(QFile::exists(m_src + "/a.txt"), !(moving && checkAll));
    // Nothing arrived from the parent folder through the ".." row.
    QVERIFY(!QFile::exists(m_dst + "/src"));
    QVERIFY(!QFile::exists(m_dst + "/dst"));
}

void TestCopyMove::declinedOneEntry_data()
{
    FileOps::addMovingColumn();
    FileOps::addPasteRows("");
}

void TestCopyMove::declinedOneEntry()
{
    QFETCH(bool, moving);
    fileDialog *w = m_window.get();
    const QStringList before = tree(work());
    const int targetMode = moving ? fileDialog::ModeMoveTarget : fileDialog::ModeCopyTarget;
    const QString paste = moving ? "FT_MOVE_HERE" : "FT_COPY_HERE";

    QVERIFY(enter("src"));
    QVERIFY(goToRow(w, "a.txt"));
    QVERIFY(chooseMenu(w, {"FT_MANAGE", moving ? "FT_MOVE" : "FT_COPY"}));
    QVERIFY(goToRow(w, ".."));
    pressKey(w, Qt::Key_Return);
    QVERIFY(enter("dst"));

    StdoutCapture out;
    PopupRecorder popups;
    {
        // The block ends the answer's life as soon as it has been used, so it cannot take a later
        // popup.
        ModalAnswer no(pressRight());
        QVERIFY(chooseMenu(w, {paste}));
        QVERIFY(no.wasAnswered());
    }
    // No drops the marked entry, and the window shows it: browsing again,
    // with its title, its files listed and no paste in the menu.
    expectNothingMarked(paste);
    QCOMPARE(w->currentFolder(), m_dst);
    QCOMPARE(out.commandCount(), 0);
    QCOMPARE(tree(work()), before);
    Q_UNUSED(targetMode);
}

void TestCopyMove::declinedCheckedEntries_data()
{
    // Qt Test builds a separate table for each test function, so this call fills the table of
    // declinedCheckedEntries() with the same rows.
    declinedOneEntry_data();
}

// Same refusal as declinedOneEntry(), but a checked set has two parts to its state: the source
// folder is dropped while the collected names stay.
void TestCopyMove::declinedCheckedEntries()
{
    QFETCH(bool, moving);
    fileDialog *w = m_window.get();
    const QStringList before = tree(work());
    const int targetMode = moving ? fileDialog::ModeMoveTarget : fileDialog::ModeCopyTarget;
    const QString paste = moving ? "FT_MOVE_HERE" : "FT_COPY_HERE";

    QVERIFY(enter("src"));
    QVERIFY(chooseMenu(w, {"FT_MULTI_SEL"}));
    QVERIFY(checkRows(w, {"a.txt", "tree"}));
    QVERIFY(chooseMenu(w, {"FT_MANAGE", moving ? "FT_MOVE" : "FT_COPY"}));
    QVERIFY(goToRow(w, ".."));
    pressKey(w, Qt::Key_Return);
    QVERIFY(enter("dst"));

    StdoutCapture out;
    PopupRecorder popups;
    {
        ModalAnswer no(pressRight());
        QVERIFY(chooseMenu(w, {paste}));
        QVERIFY(no.wasAnswered());
        QCOMPARE(no.seenText(), QString((moving ? "FT_CONFIRM_MOVE_MULTI" : "FT_CONFIRM_COPY_MULTI") + m_src +
                                        " -> " + m_dst + " ?"));
    }
    // The source folder was dropped, as cancel drops it: browsing again,
    // with nothing a paste could join the kept names to.
    expectNothingMarked(paste);
    QCOMPARE(w->currentFolder(), m_dst);
    // The rows were checked as a.txt, then tree; the names come back in listing order instead.
    QCOMPARE(w->pendingNames(), (QStringList{"tree", "a.txt"}));
    QCOMPARE(out.commandCount(), 0);
    QCOMPARE(tree(work()), before);
    Q_UNUSED(targetMode);
}

// An empty selection still enters target mode. The paste then returns to browsing without a
// question or a command, and the source folder stays recorded.
void TestCopyMove::nothingChecked()
{
    fileDialog *w = m_window.get();
    QVERIFY(enter("src"));
    QVERIFY(chooseMenu(w, {"FT_MULTI_SEL"}));
    StdoutCapture out;
    QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_COPY"}));
    QCOMPARE(w->mode(), int(fileDialog::ModeCopyTarget));
    QVERIFY(w->pendingNames().isEmpty());
    QVERIFY(goToRow(w, ".."));
    pressKey(w, Qt::Key_Return);
    QVERIFY(enter("dst"));

    PopupRecorder popups;
    QVERIFY(chooseMenu(w, {"FT_COPY_HERE"}));
    QCOMPARE(w->mode(), int(fileDialog::ModeBrowse));
    QCOMPARE(w->currentFolder(), m_dst);
    QVERIFY(popups.seen.isEmpty());
    QCOMPARE(w->pendingSource(), m_src);
    // The capture began before the names were collected, so this also proves that an empty set
    // prints no item list.
    QCOMPARE(out.stop(), QByteArray());
}

void TestCopyMove::refusedSource_data()
{
    QTest::addColumn<bool>("onUpRow");
    FileOps::addMovingColumn();
    FileOps::addPasteRows("up-row", true);
    FileOps::addPasteRows("no-current-row", false);
}

void TestCopyMove::refusedSource()
{
    QFETCH(bool, moving);
    QFETCH(bool, onUpRow);
    fileDialog *w = m_window.get();
    QVERIFY(enter("src"));
    // A source left from an earlier, abandoned copy is cleared by the refusal.
    QVERIFY(goToRow(w, "a.txt"));
    QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_COPY"}));
    // F2 leaves the target mode but keeps the source path, which gives the refusal below something
    // old to clear.
    pressKey(w, Qt::Key_F2);
    QVERIFY(!w->pendingSource().isEmpty());
    QVERIFY(enter("src"));
    if (onUpRow)
        QVERIFY(goToRow(w, ".."));
    // Read after the optional step onto "..", so it holds the starting row for either case; a
    // fresh listing would lose it.
    const int current = w->listBox()->currentItem();
    QVERIFY(chooseMenu(w, {"FT_MANAGE", moving ? "FT_MOVE" : "FT_COPY"}));
    QCOMPARE(w->mode(), int(fileDialog::ModeBrowse));
    QVERIFY(w->pendingSource().isEmpty());
    // No new listing: the current row is where it was.
    QCOMPARE(w->listBox()->currentItem(), current);
}

// Making a folder in the middle of a copy must leave mode, source and current folder alone, so
// that the new folder can be entered and used as the destination.
void TestCopyMove::folderCreatedWhileCopyPending()
{
    fileDialog *w = m_window.get();
    QVERIFY(enter("src"));
    QVERIFY(goToRow(w, "a.txt"));
    QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_COPY"}));
    QVERIFY(goToRow(w, ".."));
    pressKey(w, Qt::Key_Return);
    QVERIFY(enter("dst"));

    {
        ModalAnswer name([](ZPopup *popup) {
            // The blanks around the name are trimmed: the folder on disk is "fresh".
            typeText(popup, "  fresh  ");
            pressKey(popup, Qt::Key_F1);
        });
        QVERIFY(chooseMenu(w, {"FT_MKDIR"}));
        QVERIFY(name.wasAnswered());
        QCOMPARE(name.seenTitle(), QString("FT_MKDIR"));
    }
    QVERIFY(QFileInfo(m_dst + "/fresh").isDir());
    QCOMPARE(w->mode(), int(fileDialog::ModeCopyTarget));
    QCOMPARE(w->pendingSource(), m_src + "/a.txt");
    QCOMPARE(w->currentFolder(), m_dst);

    QVERIFY(enter("fresh"));
    ModalAnswer yes(pressLeft());
    QVERIFY(chooseMenu(w, {"FT_COPY_HERE"}));
    QVERIFY(waitFor([&] { return w->mode() == fileDialog::ModeBrowse; }));
    QCOMPARE(readFile(m_dst + "/fresh/a.txt"), QByteArray("alpha\n"));
    QVERIFY(QFile::exists(m_src + "/a.txt"));
}

void TestCopyMove::rootFolderSourceIsRecordedWithOneSlash()
{
    // Marking an entry of "/" only records it; nothing runs until a paste.
    fileDialog *w = m_window.get();
    QVERIFY(walkTo(w, "/"));
    QVERIFY(w->listBox()->count() > 1);
    // Two steps down have to end on a real entry; the check on the name stops the test if they end
    // on "..".
    pressKey(w, Qt::Key_Down);
    pressKey(w, Qt::Key_Down);
    const QString name = w->currentName();
    QVERIFY(!name.isEmpty() && name != "..");
    QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_COPY"}));
    // The folder already ends in a slash here, so joining with another would give "//name". The
    // checked set below avoids the join at this stage by recording "/" and the name separately.
    QCOMPARE(w->pendingSource(), "/" + name);
    QVERIFY(chooseMenu(w, {"FT_CANCEL_COPY"}));
    QVERIFY(w->pendingSource().isEmpty());

    QVERIFY(chooseMenu(w, {"FT_MULTI_SEL"}));
    QVERIFY(checkRows(w, {name}));
    QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_MOVE"}));
    QCOMPARE(w->pendingSource(), QString("/"));
    QCOMPARE(w->pendingNames(), QStringList{name});
    // These are real entries of the machine's root folder, so the test has to end with a cancel
    // and must not choose a paste entry.
    QVERIFY(chooseMenu(w, {"FT_CANCEL_MOVE"}));
}

// The window is still browsing, as init() left it. Collecting then gives no names and prints
// nothing, not even the list header.
void TestCopyMove::collectOutsideMultiSelect()
{
    StdoutCapture out;
    QVERIFY(m_window->collectCheckedNames().isEmpty());
    QCOMPARE(out.stop(), QByteArray());
}

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included here, after the
// class.
FM_TEST_MAIN(TestCopyMove)
#include "tst_copymove.moc"
