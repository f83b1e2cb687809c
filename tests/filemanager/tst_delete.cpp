// Deleting the current entry or the checked entries, confirmed with a soft key.
#include "fileops_fixture.h"

#include "shellcommands.h"
#include "tmpfsmount.h"

#include <memory>

using namespace FileOps;
using namespace TestSupport;

// Drives the file window's delete action end to end and checks what the user is asked, which shell
// commands run and what is left on disk. init() builds a fresh folder tree and opens a window on
// it, and cleanup() closes everything, so no test sees another's removals. The tests move to a row
// or check several, set up the answer to the coming question, and then choose the delete entry
// from the menu. Afterwards they compare the captured output, the recorded popups and the tree
// with what was there before. The cases cover one entry, several checked entries, a refused row,
// an answer of No and a removal that fails.
class TestDelete : public QObject, protected Fixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void oneEntry_data();
    void oneEntry();
    void declinedOneEntry();
    void refusedRow_data();
    void refusedRow();
    void checkedEntries_data();
    void checkedEntries();
    void nothingChecked();
    void declinedCheckedEntries();
    void checkedQuestion_data();
    void checkedQuestion();
    void failingRemoval();

private:
    // The folder the window shows, one level below the work folder, so that a removal reaching the
    // parent can be noticed.
    QString m_dir;
};

void TestDelete::init()
{
    // The lines below dereference m_root, so setup stops here if no root could be made.
    if (!makeRoot())
        return;
    m_dir = m_root->work() + "/box";
    QVERIFY(QDir().mkpath(m_dir + "/tree/deep/deeper"));
    QVERIFY(writeFile(m_dir + "/tree/deep/deeper/f", "f"));
    QVERIFY(writeFile(m_dir + "/tree/g", "g"));
    QVERIFY(writeFile(m_dir + "/one.txt", "1"));
    QVERIFY(writeFile(m_dir + "/two.txt", "2"));
    // Lies beside the shown folder, not in it: it disappears if a delete ever acts on the ".."
    // row.
    QVERIFY(writeFile(m_root->work() + "/outside.txt", "stays"));
    openWindow(m_dir);
}

void TestDelete::cleanup()
{
    closeAll();
}

void TestDelete::oneEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("file") << "one.txt";
    // A whole tree goes after the one confirmation.
    QTest::newRow("folder-tree") << "tree";
}

// The left key confirms, and exactly one command must then run behind one please-wait popup. Disk,
// list and window state are each checked, since the entry could be gone from one and linger in
// another.
void TestDelete::oneEntry()
{
    QFETCH(QString, entry);
    fileDialog *w = m_window.get();
    QVERIFY(goToRow(w, entry));

    DocumentCatcher documents;
    PopupRecorder popups;
    StdoutCapture out;
    // Has to exist before the menu entry is chosen: the question is already answered when
    // chooseMenu() returns, as the next check shows.
    ModalAnswer yes(pressLeft());
    QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_DELETE"}));
    QVERIFY(yes.wasAnswered());
    QCOMPARE(yes.seenTitle(), QString("FT_DELETE"));
    QCOMPARE(yes.seenText(), "FT_CONFIRM_DELETE" + m_dir + "/" + entry + " ?");

    // The literal comparison pins the quoting of the command. The output is then searched for that
    // same command.
    const QByteArray command = ShellCommands::removeCommand(m_dir + "/" + entry);
    QCOMPARE(command, "rm -rf '" + (m_dir + "/" + entry).toUtf8() + "'");
    QVERIFY(out.ran(command));
    QCOMPARE(out.commandCount(), 1);
    QCOMPARE(popups.runners().size(), 1);
    QCOMPARE(popups.runners()[0].title, QString(""));
    QCOMPARE(popups.runners()[0].instruction, QString("FT_PLEASEWAIT"));
    QVERIFY(documents.opened.isEmpty());

    QVERIFY(!QFileInfo::exists(m_dir + "/" + entry));
    // A failed move is the wanted result here: the row must have left the list as well as the
    // disk.
    QVERIFY(!goToRow(w, entry));
    QCOMPARE(w->mode(), int(fileDialog::ModeBrowse));
    QVERIFY(w->pendingSource().isEmpty());
    // Starts from the full tree and drops what the entry covers. For "tree" the prefix "tree/"
    // takes out the folder and everything below it, leaving one.txt and two.txt; for "one.txt"
    // only the exact match goes.
    QStringList rest = QStringList{"one.txt", "tree/", "tree/deep/", "tree/deep/deeper/", "tree/deep/deeper/f",
                                   "tree/g", "two.txt"};
    rest.erase(std::remove_if(rest.begin(), rest.end(),
                              [&](const QString &p) { return p == entry || p.startsWith(entry + "/"); }),
               rest.end());
    QCOMPARE(tree(m_dir), rest);
    QVERIFY(QFile::exists(m_root->work() + "/outside.txt"));
}

// No is answered with the right key. Nothing may run or change, and the current row stays on the
// entry that was asked about.
void TestDelete::declinedOneEntry()
{
    fileDialog *w = m_window.get();
    const QStringList before = tree(m_dir);
    QVERIFY(goToRow(w, "tree"));
    StdoutCapture out;
    ModalAnswer no(pressRight());
    QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_DELETE"}));
    QVERIFY(no.wasAnswered());
    QCOMPARE(out.commandCount(), 0);
    QCOMPARE(tree(m_dir), before);
    QVERIFY(w->pendingSource().isEmpty());
    QCOMPARE(w->currentName(), QString("tree"));
}

void TestDelete::refusedRow_data()
{
    QTest::addColumn<bool>("onUpRow");
    QTest::newRow("up-row") << true;
    QTest::newRow("no-current-row") << false;
}

// On the ".." row, or when no row was gone to after opening, the delete entry does nothing: no
// question, no popup, no command.
void TestDelete::refusedRow()
{
    QFETCH(bool, onUpRow);
    fileDialog *w = m_window.get();
    if (onUpRow)
        QVERIFY(goToRow(w, ".."));
    // Taken from the work folder instead of the shown one, because deleting ".." would do its
    // damage there.
    const QStringList before = tree(m_root->work());
    PopupRecorder popups;
    StdoutCapture out;
    QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_DELETE"}));
    // Gives queued events a chance to run, so that a popup opened late would still be recorded.
    QVERIFY(processPosted());
    QVERIFY(popups.seen.isEmpty());
    QCOMPARE(out.commandCount(), 0);
    QCOMPARE(tree(m_root->work()), before);
}

void TestDelete::checkedEntries_data()
{
    QTest::addColumn<bool>("checkAll");
    QTest::newRow("two-checked") << false;
    // "Check all" includes the ".." row: the parent folder must survive.
    QTest::newRow("all-checked") << true;
}

// Deletes a checked set after a single question. The ".." row may be among the checked rows, but
// it must appear neither in the question nor in a command.
void TestDelete::checkedEntries()
{
    QFETCH(bool, checkAll);
    fileDialog *w = m_window.get();
    QVERIFY(chooseMenu(w, {"FT_MULTI_SEL"}));
    QStringList names;
    if (checkAll) {
        QVERIFY(chooseMenu(w, {"FT_SEL_ALL"}));
        // In list order, with ".." first and folders before files, because the printed item list
        // is compared with exactly this sequence.
        names = QStringList{"..", "tree", "one.txt", "two.txt"};
    } else {
        QVERIFY(checkRows(w, {"tree", "two.txt"}));
        names = QStringList{"tree", "two.txt"};
    }

    DocumentCatcher documents;
    PopupRecorder popups;
    StdoutCapture out;
    ModalAnswer yes(pressLeft());
    QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_DELETE"}));
    QVERIFY(yes.wasAnswered());
    QCOMPARE(yes.seenTitle(), QString("FT_DELETE"));
    // Unlike the printed list, the question leaves out ".." and marks folders with a slash.
    QCOMPARE(yes.seenText(), checkAll ? QString("FT_CONFIRM_DELETE_MULTI tree/, one.txt, two.txt")
                                      : QString("FT_CONFIRM_DELETE_MULTI tree/, two.txt"));

    QStringList removed = names;
    removed.removeAll("..");
    const QByteArray printed = out.stop();
    QVERIFY(printed.startsWith("get item list:\n" + names.join("\n").toUtf8() + "\n================\n"));
    // One command for each entry: two for the pair, and three for all, as the four checked names
    // include "..".
    QCOMPARE(out.commandCount(), removed.size());
    // One popup for the whole set, opening on the first entry.
    QCOMPARE(popups.runners().size(), 1);
    QCOMPARE(popups.runners()[0].title, QString("FT_DELETE"));
    QCOMPARE(popups.runners()[0].instruction, "FT_DELETING" + removed[0]);
    for (int i = 0; i < removed.size(); ++i)
        QVERIFY(out.ran(ShellCommands::removeCommand(m_dir + "/" + removed[i])));
    QVERIFY(documents.opened.isEmpty());
    QCOMPARE(w->mode(), int(fileDialog::ModeBrowse));
    QCOMPARE(w->currentFolder(), m_dir);
    QCOMPARE(tree(m_dir), checkAll ? QStringList() : QStringList{"one.txt"});
    QVERIFY(QFile::exists(m_root->work() + "/outside.txt"));
}

// With no row checked, choosing delete just ends multi-select and returns to browsing, without a
// question. Even the item list is not printed.
void TestDelete::nothingChecked()
{
    fileDialog *w = m_window.get();
    QVERIFY(chooseMenu(w, {"FT_MULTI_SEL"}));
    const QStringList before = tree(m_dir);
    PopupRecorder popups;
    StdoutCapture out;
    QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_DELETE"}));
    QCOMPARE(w->mode(), int(fileDialog::ModeBrowse));
    QVERIFY(popups.seen.isEmpty());
    QCOMPARE(out.stop(), QByteArray());
    QCOMPARE(tree(m_dir), before);
}

void TestDelete::declinedCheckedEntries()
{
    fileDialog *w = m_window.get();
    QVERIFY(chooseMenu(w, {"FT_MULTI_SEL"}));
    QVERIFY(checkRows(w, {"one.txt", "tree"}));
    const QStringList before = tree(m_dir);
    StdoutCapture out;
    ModalAnswer no(pressRight());
    QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_DELETE"}));
    QVERIFY(no.wasAnswered());
    QCOMPARE(out.commandCount(), 0);
    QCOMPARE(tree(m_dir), before);
    // Still choosing, with the same rows checked.
    QCOMPARE(w->mode(), int(fileDialog::ModeMultiSelect));
    // Collected row by row, so the result is in list order: "tree" comes first although one.txt
    // was checked first.
    QStringList checked;
    for (int i = 0; i < w->listBox()->count(); ++i)
        if (w->listBox()->isChecked(i))
            checked.append(w->listBox()->item(i)->getSubItemText(w->nameColumnIndex(), 0, true));
    QCOMPARE(checked, (QStringList{"tree", "one.txt"}));
}

void TestDelete::checkedQuestion_data()
{
    QTest::addColumn<QStringList>("checked");   // "*" for Check all
    QTest::addColumn<QString>("question");

    QTest::newRow("one-file") << QStringList{"delta"} << "Delete 1 entry for good? delta";
    QTest::newRow("one-folder") << QStringList{"beta"} << "Delete 1 entry for good? beta/";
    // Three is the limit for naming every entry. From four on, the rest is counted: 4 - 3 gives
    // "and 1 more", 5 - 3 gives "and 2 more".
    QTest::newRow("three") << QStringList{"two.txt", "alpha", "delta"}
                           << "Delete 3 entries for good? alpha/, delta, two.txt";
    QTest::newRow("four") << QStringList{"beta", "tree", "one.txt", "two.txt"}
                          << "Delete 4 entries for good? beta/, tree/, one.txt and 1 more";
    QTest::newRow("five") << QStringList{"alpha", "beta", "delta", "gamma", "two.txt"}
                          << "Delete 5 entries for good? alpha/, beta/, delta and 2 more";
    // The ".." row is checked too, but never counted.
    QTest::newRow("check-all") << QStringList{"*"} << "Delete 8 entries for good? alpha/, beta/, tree/ and 5 more";
    QTest::newRow("up-row-and-one") << QStringList{"..", "gamma"} << "Delete 1 entry for good? gamma";
    // A link that points to a folder is written with a slash, like a folder.
    QTest::newRow("link-to-folder") << QStringList{"link"} << "Delete 1 entry for good? link/";
}

// The question names how many entries go and the first three of them in
// list order, folders with a "/"; No leaves them all.
void TestDelete::checkedQuestion()
{
    QFETCH(QStringList, checked);
    QFETCH(QString, question);
    // Gives the text keys real wording, with separate singular forms for one entry and for one
    // more. The menu labels change too, which is why this test chooses "multi" and "manage" where
    // the others use the bare keys.
    QVERIFY(writeFile(m_root->path() + "/programs/fm_en-us.lng",
                      "FT_CONFIRM_DELETE_MULTI = Delete %1 entries for good?\n"
                      "FT_CONFIRM_DELETE_ONE = Delete 1 entry for good?\n"
                      "FT_AND_MORE = and %1 more\nFT_AND_MORE_ONE = and 1 more\n"
                      "FT_MULTI_SEL = multi\nFT_SEL_ALL = all\nFT_MANAGE = manage\nFT_DELETE = delete\n"));
    // Together with the entries from init() this makes three folders and five files. Checking all
    // thus gives 8 entries, three named and 5 more.
    QVERIFY(QDir().mkpath(m_dir + "/alpha"));
    QVERIFY(QDir().mkpath(m_dir + "/beta"));
    for (const char *file : {"delta", "gamma", "epsilon"})
        QVERIFY(writeFile(m_dir + "/" + file, "x"));
    // Made for its own row only, as one more entry would upset the count of 8 in the check-all
    // row.
    if (QString(QTest::currentDataTag()) == "link-to-folder")
        QVERIFY(QFile::link(m_dir + "/alpha", m_dir + "/link"));
    // The window from init() was opened before the wording and the extra entries existed, so a new
    // one is opened.
    QVERIFY(openWindow(m_dir));
    fileDialog *w = m_window.get();
    QVERIFY(chooseMenu(w, {"multi"}));
    if (checked == QStringList{"*"})
        QVERIFY(chooseMenu(w, {"all"}));
    else
        QVERIFY(checkRows(w, checked));
    const QStringList before = tree(m_dir);
    StdoutCapture out;
    ModalAnswer no(pressRight());
    QVERIFY(chooseMenu(w, {"manage", "delete"}));
    QVERIFY(no.wasAnswered());
    QCOMPARE(no.seenTitle(), QString("delete"));
    QCOMPARE(no.seenText(), question);
    QCOMPARE(out.commandCount(), 0);
    QCOMPARE(tree(m_dir), before);
}

void TestDelete::failingRemoval()
{
    // rm -f is silent about missing entries; a read-only medium makes it fail.
    const QString mountPoint = m_dir + "/card";
    QVERIFY(QDir().mkpath(mountPoint));
    std::unique_ptr<TmpfsMount> medium;
    // Permission bits don't stop root from removing a file, so root needs a medium that is really
    // read-only. For other users, a folder without write permission is enough to make rm fail.
    if (::geteuid() == 0) {
        medium = std::make_unique<TmpfsMount>(mountPoint, "size=1m");
        if (!medium->isMounted())
            QSKIP(qPrintable("running as root without the right to mount a folder: " + medium->error()));
    }
    // Must be written before the folder is locked by the step that follows.
    QVERIFY(writeFile(mountPoint + "/locked.txt", "x"));
    if (medium)
        QVERIFY2(medium->remountReadOnly(), qPrintable(medium->error()));
    else
        QVERIFY(QFile::setPermissions(mountPoint, QFile::ReadOwner | QFile::ExeOwner));

    fileDialog *w = m_window.get();
    // The folder was listed before the card was there: walk out and back in.
    QVERIFY(walkTo(w, m_root->work()));
    QVERIFY(walkTo(w, mountPoint));
    QVERIFY(goToRow(w, "locked.txt"));
    DocumentCatcher documents;
    ModalAnswer yes(pressLeft());
    QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_DELETE"}));
    QVERIFY(yes.wasAnswered());
    // A failed command opens the exec log, and the please-wait popup is already hidden by then.
    QCOMPARE(documents.opened, QStringList{deathDlg::execLogPath()});
    QCOMPARE(documents.runnerShown, QList<bool>{false});
    QVERIFY(readFile(deathDlg::execLogPath()).contains("rm:"));
    QVERIFY(QFile::exists(mountPoint + "/locked.txt"));
    // Listed again, showing what is left.
    QVERIFY(goToRow(w, "locked.txt"));
    // Gives back write permission, without which the file inside could not be removed along with
    // the test's folders.
    if (::geteuid() != 0)
        QFile::setPermissions(mountPoint, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

FM_TEST_MAIN(TestDelete)
#include "tst_delete.moc"
