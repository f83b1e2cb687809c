// New folders and renames: the name dialog answered by typing and a soft key,
// the name check and its notices.
#include "fileops_fixture.h"

#include "shellcommands.h"
#include "zlineedit.h"
#include "zsinglecapturedlg.h"

#include <memory>

using namespace FileOps;
using namespace TestSupport;

namespace {

// Types the text into the capture dialog (after checking that it starts
// empty) and presses OK.
std::function<void(ZPopup *)> typeAndAccept(const QString &text, bool *startedEmpty = nullptr)
{
    // The text is captured by value because the returned function runs later, when the argument
    // may be gone. startedEmpty is kept as a bare pointer, so the caller's flag has to outlive the
    // answer.
    return [text, startedEmpty](ZPopup *popup) {
        if (auto *capture = qobject_cast<ZSingleCaptureDlg *>(popup)) {
            // Read before anything is typed. For another kind of popup the flag is left alone, so
            // a caller that starts it at false also learns that the capture dialog really came up.
            if (startedEmpty)
                *startedEmpty = capture->getLineEdit()->text().isEmpty();
        }
        typeText(popup, text);
        pressKey(popup, Qt::Key_F1);
    };
}

// Gives an empty string for any other popup, which makes the caller's comparison fail instead of
// crashing on a null pointer.
QString promptOf(ZPopup *popup)
{
    auto *capture = qobject_cast<ZSingleCaptureDlg *>(popup);
    return capture ? capture->prompt() : QString();
}

}

// Checks making a folder and renaming an entry, from the typed name to the result on disk. A name
// is trimmed, checked, and then either carried out or refused with a notice that leaves the tree
// as it was. init() sets up a new box folder and window for each run. Where a refusal is expected,
// two ModalAnswer objects are armed before the menu choice: the first takes the name dialog, the
// second the notice that follows it.
class TestCreateRename : public QObject, protected Fixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nameCheck_data();
    void nameCheck();
    void createFolder_data();
    void createFolder();
    void createFolderCancelled();
    void createFolderFails_data();
    void createFolderFails();
    void renameEntry_data();
    void renameEntry();
    void renameRefused_data();
    void renameRefused();
    void renameToOwnName();
    void renameCancelledAndUpRow();

private:
    // The folder the window shows. It lies one level below work(), so a rename that climbed out of
    // it would still land where renameRefused() looks.
    QString m_dir;
};

void TestCreateRename::init()
{
    if (!makeRoot())
        return;
    m_dir = m_root->work() + "/box";
    QVERIFY(QDir().mkpath(m_dir + "/folder"));
    // A file inside the folder shows whether its contents survive a rename, or a request to make a
    // folder that already exists.
    QVERIFY(writeFile(m_dir + "/folder/inside", "in"));
    QVERIFY(writeFile(m_dir + "/file.txt", "text"));
    QVERIFY(writeFile(m_dir + "/other.txt", "other"));
    openWindow(m_dir);
}

void TestCreateRename::cleanup()
{
    closeAll();
}

// Names for the bare check, without a dialog or trimming. Characters special to a shell, such as
// "$" and a single quote, are valid, so the commands built from such names depend on quoting.
void TestCreateRename::nameCheck_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "notes" << true;
    QTest::newRow("blank-inside") << "my notes" << true;
    QTest::newRow("dot") << "a.b" << true;
    QTest::newRow("percent") << "100%" << true;
    QTest::newRow("dollar") << "$HOME" << true;
    QTest::newRow("quote-single") << "it's" << true;
    QTest::newRow("cyrillic") << QString::fromUtf8("Папка") << true;
    QTest::newRow("japanese") << QString::fromUtf8("写真") << true;
    QTest::newRow("control-char") << "a\tb" << true;
    QTest::newRow("empty") << "" << false;
    // A null QString is a separate case from an empty one in Qt, and both have to be refused.
    QTest::newRow("null") << QString() << false;
    for (const char *bad : {"\"", "*", "/", ":", "<", ">", "?", "\\", "|"})
        QTest::newRow(qPrintable(QString("refused-%1").arg(bad))) << QString("ab%1cd").arg(bad) << false;
    // The whole name is read: a refused character far past any buffer counts.
    QTest::newRow("long-then-colon") << QString(300, 'x') + ":" << false;
    QTest::newRow("long-clean") << QString(300, 'x') << true;
    // U+5199 takes three bytes in UTF-8, so the slash is the 101st character but the 301st byte. A
    // check that mixed up the two lengths would miss it.
    QTest::newRow("long-multibyte-then-slash") << QString(100, QChar(0x5199)) + "/" << false;
}

void TestCreateRename::nameCheck()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(fileDialog::isValidName(name), valid);
}

void TestCreateRename::createFolder_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("made");
    QTest::newRow("plain") << "photos" << "photos";
    // Only the outer blanks go: "  trip 2024  " becomes "trip 2024", with the inner one kept.
    QTest::newRow("trimmed") << "  trip 2024  " << "trip 2024";
    QTest::newRow("non-latin") << QString::fromUtf8("Фото") << QString::fromUtf8("Фото");
    // The name has to be used literally. If a shell expanded it, touch would run and leave a file
    // named pwned.
    QTest::newRow("shell-like") << "$(touch pwned)" << "$(touch pwned)";
    // A folder that is there already counts as made.
    QTest::newRow("existing-folder") << "folder" << "folder";
}

void TestCreateRename::createFolder()
{
    QFETCH(QString, typed);
    QFETCH(QString, made);
    fileDialog *w = m_window.get();
    bool startedEmpty = false;
    QString prompt;
    ModalAnswer name([&](ZPopup *popup) {
        // The prompt is read inside the callback, while the dialog is still open; the key press at
        // the end of typeAndAccept() closes it.
        prompt = promptOf(popup);
        typeAndAccept(typed, &startedEmpty)(popup);
    });
    QVERIFY(chooseMenu(w, {"FT_MKDIR"}));
    QVERIFY(name.wasAnswered());
    QCOMPARE(name.seenTitle(), QString("FT_MKDIR"));
    QCOMPARE(prompt, "FT_CUR_DIR" + m_dir);
    QVERIFY(startedEmpty);

    QVERIFY(QFileInfo(m_dir + "/" + made).isDir());
    // Finding the row proves that the listing was redone after the folder was made.
    QVERIFY(goToRow(w, made));
    QCOMPARE(w->mode(), int(fileDialog::ModeBrowse));
    QVERIFY(QFile::exists(m_dir + "/folder/inside"));
    QVERIFY(!QFile::exists(m_dir + "/pwned"));
    // The relative path covers the test process's own working folder, where an expanded touch
    // could also have written.
    QVERIFY(!QFile::exists("pwned"));
}

// The name is valid and fully typed, so only the F2 key can be the reason that no folder appears.
void TestCreateRename::createFolderCancelled()
{
    const QStringList before = tree(m_dir);
    ModalAnswer cancel([](ZPopup *popup) {
        typeText(popup, "never");
        pressKey(popup, Qt::Key_F2);
    });
    QVERIFY(chooseMenu(m_window.get(), {"FT_MKDIR"}));
    QVERIFY(cancel.wasAnswered());
    QCOMPARE(tree(m_dir), before);
}

void TestCreateRename::createFolderFails_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("notice");
    // Trimming leaves an empty name, which the check refuses.
    QTest::newRow("blanks-only") << "   " << "FT_INVALID_NAME";
    QTest::newRow("colon") << "a:b" << "FT_INVALID_NAME";
    QTest::newRow("asterisk") << "a*" << "FT_INVALID_NAME";
    QTest::newRow("question-mark") << "what?" << "FT_INVALID_NAME";
    QTest::newRow("slash") << "a/b" << "FT_INVALID_NAME";
    QTest::newRow("backslash") << "a\\b" << "FT_INVALID_NAME";
    // A file of that name: the folder cannot be made.
    QTest::newRow("file-in-the-way") << "file.txt" << "FT_MKDIR_ERROR";
}

void TestCreateRename::createFolderFails()
{
    QFETCH(QString, typed);
    QFETCH(QString, notice);
    fileDialog *w = m_window.get();
    const QStringList before = tree(m_dir);
    // Makes a known row current, so that a new listing would show up as a changed row number at
    // the end.
    QVERIFY(goToRow(w, "folder"));
    const int current = w->listBox()->currentItem();

    QString icon;
    ModalAnswer name(typeAndAccept(typed));
    // Answers the second popup. The icon is read here because the popup is gone once the key has
    // been handled.
    ModalAnswer error([&](ZPopup *popup) {
        icon = popup->titleIconName();
        pressKey(popup, Qt::Key_F1);
    });
    QVERIFY(chooseMenu(w, {"FT_MKDIR"}));
    QVERIFY(name.wasAnswered());
    QVERIFY(error.wasAnswered());
    QCOMPARE(error.seenTitle(), QString("FT_ERROR"));
    QCOMPARE(error.seenText(), notice);
    QCOMPARE(icon, QString("error_pop.bmp"));
    QCOMPARE(tree(m_dir), before);
    // Not listed again.
    QCOMPARE(w->listBox()->currentItem(), current);
}

void TestCreateRename::renameEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("renamed");
    QTest::newRow("file") << "file.txt" << "notes.txt" << "notes.txt";
    QTest::newRow("folder") << "folder" << "archive" << "archive";
    QTest::newRow("trimmed-blank-inside") << "file.txt" << "  my notes.txt " << "my notes.txt";
    QTest::newRow("non-latin") << "file.txt" << QString::fromUtf8("заметки.txt") << QString::fromUtf8("заметки.txt");
    // The quote, the dollar sign and the backticks all mean something to a shell; the new name
    // comes out unchanged only if the command quotes them.
    QTest::newRow("quotes-and-dollar") << "file.txt" << "it's $x `y`" << "it's $x `y`";
}

void TestCreateRename::renameEntry()
{
    QFETCH(QString, entry);
    QFETCH(QString, typed);
    QFETCH(QString, renamed);
    fileDialog *w = m_window.get();
    QVERIFY(goToRow(w, entry));

    QString prompt;
    DocumentCatcher documents;
    PopupRecorder popups;
    StdoutCapture out;
    ModalAnswer name([&](ZPopup *popup) {
        prompt = promptOf(popup);
        typeAndAccept(typed)(popup);
    });
    QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_RENAME"}));
    QVERIFY(name.wasAnswered());
    QCOMPARE(name.seenTitle(), QString("FT_RENAME"));
    QCOMPARE(prompt, "FT_CUR_DIR" + m_dir + "\nFT_CUR_NAME" + entry);

    // Built with the same helper the program has for renames, so this comparison covers the two
    // full paths. Whether the quoting works is shown by the checks on disk further down.
    const QByteArray command = ShellCommands::renameCommand(m_dir + "/" + entry, m_dir + "/" + renamed);
    QVERIFY(out.ran(command));
    QCOMPARE(out.commandCount(), 1);
    QCOMPARE(popups.runners().size(), 1);
    QCOMPARE(popups.runners()[0].title, QString(""));
    QCOMPARE(popups.runners()[0].instruction, QString("FT_PLEASEWAIT"));
    // The exec log is opened only when the command has something to report, so a clean rename
    // brings up no document.
    QVERIFY(documents.opened.isEmpty());

    QVERIFY(!QFileInfo::exists(m_dir + "/" + entry));
    QVERIFY(QFileInfo::exists(m_dir + "/" + renamed));
    QVERIFY(goToRow(w, renamed));
    QCOMPARE(w->mode(), int(fileDialog::ModeBrowse));
    if (entry == "folder")
        QCOMPARE(readFile(m_dir + "/" + renamed + "/inside"), QByteArray("in"));
}

void TestCreateRename::renameRefused_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("typed");
    QTest::newRow("blanks-only") << "file.txt" << "  ";
    QTest::newRow("colon") << "file.txt" << "a:b";
    // Without the check, this would move the file out of box and into work().
    QTest::newRow("slash") << "file.txt" << "../escape";
    QTest::newRow("pipe") << "file.txt" << "a|b";
    // Names that are taken: mv would overwrite the file or move the entry
    // into the folder.
    QTest::newRow("taken-by-file") << "file.txt" << "other.txt";
    QTest::newRow("taken-by-folder") << "file.txt" << "folder";
    QTest::newRow("folder-onto-file") << "folder" << "other.txt";
    // Neither "." nor ".." contains a character from the refused list in nameCheck_data(), yet
    // both have to be turned down.
    QTest::newRow("dot-dot") << "file.txt" << "..";
    QTest::newRow("dot") << "file.txt" << ".";
}

void TestCreateRename::renameRefused()
{
    QFETCH(QString, entry);
    QFETCH(QString, typed);
    fileDialog *w = m_window.get();
    // Covers work() and not just box, so a file that escaped upwards would be noticed.
    const QStringList before = tree(m_root->work());
    QVERIFY(goToRow(w, entry));

    QString icon;
    StdoutCapture out;
    ModalAnswer name(typeAndAccept(typed));
    ModalAnswer error([&](ZPopup *popup) {
        icon = popup->titleIconName();
        pressKey(popup, Qt::Key_F1);
    });
    QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_RENAME"}));
    QVERIFY(name.wasAnswered());
    QVERIFY(error.wasAnswered());
    QCOMPARE(error.seenTitle(), QString("FT_ERROR"));
    QCOMPARE(error.seenText(), QString("FT_INVALID_NAME"));
    QCOMPARE(icon, QString("error_pop.bmp"));
    // The refusal comes before any command is made; a name that is taken is not left for mv to
    // sort out.
    QCOMPARE(out.commandCount(), 0);
    QCOMPARE(tree(m_root->work()), before);
    // tree() lists paths only, so the contents of the file that could have been overwritten are
    // compared separately.
    QCOMPARE(readFile(m_dir + "/other.txt"), QByteArray("other"));
}

// The one taken name that is let through is the entry's own. mv gets the same path twice and
// complains, which opens the exec log, and the file keeps its contents.
void TestCreateRename::renameToOwnName()
{
    // Not refused: mv runs and what it says goes to the exec log.
    fileDialog *w = m_window.get();
    QVERIFY(goToRow(w, "file.txt"));
    DocumentCatcher documents;
    StdoutCapture out;
    ModalAnswer name(typeAndAccept("file.txt"));
    QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_RENAME"}));
    QVERIFY(name.wasAnswered());
    QVERIFY(out.ran(ShellCommands::renameCommand(m_dir + "/file.txt", m_dir + "/file.txt")));
    QCOMPARE(documents.opened, QStringList{deathDlg::execLogPath()});
    QVERIFY(readFile(deathDlg::execLogPath()).contains("mv:"));
    QCOMPARE(readFile(m_dir + "/file.txt"), QByteArray("text"));
}

void TestCreateRename::renameCancelledAndUpRow()
{
    fileDialog *w = m_window.get();
    const QStringList before = tree(m_dir);
    QVERIFY(goToRow(w, "file.txt"));
    {
        ModalAnswer cancel([](ZPopup *popup) {
            typeText(popup, "gone.txt");
            pressKey(popup, Qt::Key_F2);
        });
        QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_RENAME"}));
        QVERIFY(cancel.wasAnswered());
    }
    QCOMPARE(tree(m_dir), before);

    // Renaming ".." is ignored without a dialog or a notice.
    QVERIFY(goToRow(w, ".."));
    PopupRecorder popups;
    QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_RENAME"}));
    // Lets queued events run first, so a popup that was only posted would be recorded before the
    // list is checked.
    QVERIFY(processPosted());
    QVERIFY(popups.seen.isEmpty());
    QCOMPARE(tree(m_dir), before);
}

FM_TEST_MAIN(TestCreateRename)
#include "tst_createrename.moc"
