/*
 * Drives a fileDialog with key presses over small trees built on disk, then compares its rows,
 * icons, mode and path texts with what is expected. init() makes a new work folder before each
 * test or data row and cleanup() drops it, so nothing carries over. main() chooses between two
 * test classes: unreadableFolder() starts this executable again with FM_UNREADABLE_BASE set, and
 * that run executes UnreadableChild instead. The child's verdict comes back through its exit code
 * and the totals line it prints.
 */
#include "filedialog.h"

#include "fmtest.h"
#include "filenamebytes.h"
#include "folderlisting.h"
#include "res_icon_reader.h"
#include "treesnapshot.h"
#include "testsupport.h"
#include "zlistbox.h"
#include "zlistboxitem.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FmTest;

// What a listing shows: row order, icons, the modes' row layouts, the name
// filter, paths that need resolving and folders that can't be read.
class TestListing : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rowOrderAndIcons_data();
    void rowOrderAndIcons();
    void undecodableNames();
    void modes_data();
    void modes();
    void multiSelectAndBackKeepEntries();
    void filter_data();
    void filter();
    void resolvedPaths_data();
    void resolvedPaths();
    void vanishedFolder();
    void unreadableFolder();
    void slowReadingSaysSoAndFillsIn();

private:
    // Owns the temporary root; m_work is a path inside it and is good only between init() and
    // cleanup().
    std::unique_ptr<TestSupport::HandsetRoot> m_root;
    QString m_work;
};

// Runs inside a child process as an unprivileged user (root reads every folder).
class UnreadableChild : public QObject {
    Q_OBJECT
private slots:
    void enterUnreadableFolder();
    void startInUnreadableFolder();
};

namespace {

// Puts the work folder in place of '@' in a path from a data function. QTest runs the data
// function before init(), when m_work isn't set yet, so the rows can't hold the real path. With
// work "/w", "@/a/b" becomes "/w/a/b"; a path without '@' comes back as it was.
QString at(const QString &work, QString path)
{
    return path.replace(QLatin1Char('@'), work);
}

void press(fileDialog *window, Qt::Key key, int times = 1)
{
    // A count of zero or less sends nothing, which activateRow() uses when its row is already
    // current.
    for (int i = 0; i < times; ++i)
        TestSupport::pressKey(window, key);
}

// Makes the named row current with Down presses, as the user does, and activates it.
void activateRow(fileDialog *window, const QString &name)
{
    // The shown text serves as the key, so a name with escaped bytes must be given in its escaped
    // form. A failed check in here ends this helper but not the test that called it.
    const int index = rowTexts(window).indexOf(name);
    QVERIFY2(index >= 0, qPrintable(name));
    // currentItem() is -1 while no row is current, so row 2 then takes 2 + 1 - 0 = 3 presses; from
    // row 1, row 3 takes 3 + 1 - 2 = 2. A row above the current one gives a negative count,
    // nothing is pressed and the next comparison fails. Callers therefore aim at the current row
    // or below it.
    press(window, Qt::Key_Down, index + 1 - qMax(0, window->listBox()->currentItem() + 1));
    QCOMPARE(window->listBox()->currentItem(), index);
    press(window, Qt::Key_Return);
}

}

void TestListing::init()
{
    m_root = std::make_unique<TestSupport::HandsetRoot>();
    QVERIFY(m_root->isValid());
    m_work = m_root->work();
    // The catalogue is where the bracketed "[FT_FOLDER_MISSING]" in vanishedFolder() comes from.
    // It also lies in the work folder as an ordinary file, so a listing of m_work must expect
    // fm_en-us.lng, as "dot-dot-after-link" does.
    QVERIFY(writeFile(m_work + QLatin1String("/fm_en-us.lng"), bracketCatalogue(allKeys())));
}

void TestListing::cleanup()
{
    // Assigning a new root in init() would build it before the old one was destroyed; resetting
    // here keeps two roots from existing together.
    m_root.reset();
}

// Entries are written "d:name" for a folder, "f:name" for a file and "l:name=target" for a link.
// Rows start with "..", then the folders, then the files, each group in character-code order. The
// icon string needs one letter for each row, because the test indexes both with the same number.
void TestListing::rowOrderAndIcons_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("icons");   // per row: u up, d folder, f file

    QTest::newRow("empty-folder") << QStringList{} << QStringList{QStringLiteral("..")} << "u";
    // '.' is 0x2E, 'B' 0x42 and 'a' 0x61, so a hidden name leads and capitals come before small
    // letters.
    QTest::newRow("hidden-and-mixed-case-folders")
        << QStringList{QStringLiteral("d:Beta"), QStringLiteral("d:alpha"), QStringLiteral("d:.hidden")}
        << QStringList{QStringLiteral(".."), QStringLiteral(".hidden"), QStringLiteral("Beta"), QStringLiteral("alpha")}
        << "uddd";
    QTest::newRow("folders-before-files")
        << QStringList{QStringLiteral("f:a.txt"), QStringLiteral("d:zz"), QStringLiteral("f:B"),
                       QStringLiteral("f:.profile"), QStringLiteral("d:Aa")}
        << QStringList{QStringLiteral(".."), QStringLiteral("Aa"), QStringLiteral("zz"), QStringLiteral(".profile"),
                       QStringLiteral("B"), QStringLiteral("a.txt")}
        << "uddfff";
    // "dangling" has no target and "loop" points at itself, so neither resolves to a folder or
    // file and both are left out. The other links sort under their own names within the group of
    // their target.
    QTest::newRow("links-count-as-their-targets")
        << QStringList{QStringLiteral("d:real"), QStringLiteral("f:plain"), QStringLiteral("l:toFolder=real"),
                       QStringLiteral("l:toFile=plain"), QStringLiteral("l:dangling=nowhere"),
                       QStringLiteral("l:loop=loop")}
        << QStringList{QStringLiteral(".."), QStringLiteral("real"), QStringLiteral("toFolder"),
                       QStringLiteral("plain"), QStringLiteral("toFile")}
        << "uddff";
    // The pipe is made beside them; a link to it or to a device is neither a
    // folder nor a file, and shows neither as one nor as the other.
    QTest::newRow("links-to-special-files-left-out")
        << QStringList{QStringLiteral("f:plain"), QStringLiteral("l:toPipe=pipe"), QStringLiteral("l:toNull=/dev/null")}
        << QStringList{QStringLiteral(".."), QStringLiteral("plain")} << "uf";
    // "10" precedes "9" because the digits compare as characters, '1' before '9', and not as
    // numbers. The umlaut is U+00C4, above '~' at 0x7E, so it comes last and isn't sorted near
    // 'A'.
    QTest::newRow("character-code-order")
        << QStringList{QString::fromUtf8("f:\xc3\x84pfel"), QStringLiteral("f:zebra"), QStringLiteral("f:Zebra"),
                       QStringLiteral("f:10"), QStringLiteral("f:9"), QStringLiteral("f:_x"), QStringLiteral("f:~y")}
        << QStringList{QStringLiteral(".."), QStringLiteral("10"), QStringLiteral("9"), QStringLiteral("Zebra"),
                       QStringLiteral("_x"), QStringLiteral("zebra"), QStringLiteral("~y"),
                       QString::fromUtf8("\xc3\x84pfel")}
        << "uffffff" "f";
    // Blanks, quotes, '$' and a backslash are shown as they are; the line feed becomes the text
    // \x0A, which keeps the row on one line.
    QTest::newRow("odd-names")
        << QStringList{QStringLiteral("f:two\nlines"), QStringLiteral("f:it's \"quoted\""),
                       QStringLiteral("f:$HOME `x` \\"), QStringLiteral("d: lead"), QStringLiteral("f:trail ")}
        << QStringList{QStringLiteral(".."), QStringLiteral(" lead"), QStringLiteral("$HOME `x` \\"),
                       QStringLiteral("it's \"quoted\""), QStringLiteral("trail "), QStringLiteral("two\\x0Alines")}
        << "udffff";
}

void TestListing::rowOrderAndIcons()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, rows);
    QFETCH(QString, icons);
    const QString folder = m_work + QLatin1String("/folder");
    // Made separately so that the folder exists even for the row without entries.
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(makeTree(folder, entries));
    // A socket-like entry that is neither file nor folder is left out.
    QCOMPARE(::mkfifo(QFile::encodeName(folder + QLatin1String("/pipe")).constData(), 0600), 0);

    // The window starts after the pipe is made: toPipe was created first, and would still be
    // dangling if the folder were read earlier.
    auto window = startWindow(m_work, {folder});
    QCOMPARE(rowTexts(window.get()), rows);
    // A new listing has no current row, so the first Down lands on row 0.
    QCOMPARE(window->listBox()->currentItem(), -1);

    const RES_ICON_Reader reader;
    const QPixmap up = reader.getIcon(QStringLiteral("gen_back_to_arrw_small.bmp"), true);
    const QPixmap folderIcon = reader.getIcon(QStringLiteral("fm_folder_small.bmp"), true);
    const QPixmap fileIcon = reader.getIcon(QStringLiteral("fm_insert_file_small.bmp"), true);
    QVERIFY(!up.isNull() && !folderIcon.isNull() && !fileIcon.isNull());
    for (int i = 0; i < rows.size(); ++i) {
        // Browse mode has the icon in column 0.
        const QPixmap shown = window->listBox()->item(i)->pixmap(0);
        const QPixmap &expected = icons[i] == QLatin1Char('u') ? up : icons[i] == QLatin1Char('d') ? folderIcon : fileIcon;
        // Cache keys match when two pixmaps share the same data, so this asks for the very pixmap
        // the reader hands out and not merely one that looks like it.
        QVERIFY2(shown.cacheKey() == expected.cacheKey(), qPrintable(rows[i]));
    }
}

// A name that isn't valid UTF-8 is listed like any other, in the same order,
// shown with escapes for its stray bytes; the row still names exactly it.
void TestListing::undecodableNames()
{
    const QString folder = m_work + QLatin1String("/raw");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(makeTree(folder, {QStringLiteral("f:ok")}));
    // The stray bytes are appended after encodeName(), so they never pass through a QString. 0xFF,
    // 0xFE and 0xC0 occur nowhere in valid UTF-8.
    const QByteArray raw = QFile::encodeName(folder) + "/bad\xff\xfe" "name";
    // Plain system calls take the raw bytes as the name, where QFile would want a decodable
    // QString.
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0600);
    QVERIFY(fd >= 0);
    ::close(fd);
    const QByteArray rawDir = QFile::encodeName(folder) + "/dir\xc0";
    QVERIFY(::mkdir(rawDir.constData(), 0700) == 0);

    // Qt can't remove what it can't name, so the test does.
    const auto removeRaw = qScopeGuard([&] {
        ::unlink(raw.constData());
        ::rmdir(rawDir.constData());
    });

    auto window = startWindow(m_work, {folder});
    QCOMPARE(rowTexts(window.get()), (QStringList{QStringLiteral(".."), QStringLiteral("dir\\xC0"),
                                                  QStringLiteral("bad\\xFF\\xFEname"), QStringLiteral("ok")}));
    // Three presses from no current row reach row 2. The shown text has backslash escapes, but
    // currentName() must encode back to the original bytes, or opening the entry would look for a
    // file that doesn't exist.
    press(window.get(), Qt::Key_Down, 3);
    QCOMPARE(Handset::encodeFileName(window->currentName()), QByteArray("bad\xff\xfe" "name"));

    press(window.get(), Qt::Key_Up);
    press(window.get(), Qt::Key_Return);
    // The folder path keeps the raw byte, while the instruction line shows the escaped form of the
    // same path.
    QCOMPARE(Handset::encodeFileName(window->currentFolder()), rawDir);
    QCOMPARE(window->instructText(), folder + QLatin1String("/dir\\xC0"));
    QCOMPARE(rowTexts(window.get()), QStringList{QStringLiteral("..")});
}

// A check box column in front moves the name from column 1 to 2 in multi-select mode. The two
// target modes list folders alone, since a file can't receive a paste, and they keep the
// multi-select state that a browse listing clears.
void TestListing::modes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("itemType");
    QTest::addColumn<int>("nameColumn");
    QTest::addColumn<bool>("withFiles");
    QTest::addColumn<bool>("multiSourceAfter");   // after a multi-select listing came first

    QTest::newRow("browse") << int(fileDialog::ModeBrowse) << "%I%M" << 1 << true << false;
    QTest::newRow("copy-target") << int(fileDialog::ModeCopyTarget) << "%I%M" << 1 << false << true;
    QTest::newRow("move-target") << int(fileDialog::ModeMoveTarget) << "%I%M" << 1 << false << true;
    QTest::newRow("multi-select") << int(fileDialog::ModeMultiSelect) << "%C%I%M" << 2 << true << true;
}

void TestListing::modes()
{
    QFETCH(int, mode);
    QFETCH(QString, itemType);
    QFETCH(int, nameColumn);
    QFETCH(bool, withFiles);
    QFETCH(bool, multiSourceAfter);
    const QString folder = m_work + QLatin1String("/m");
    QVERIFY(makeTree(folder, {QStringLiteral("d:sub"), QStringLiteral("f:file"), QStringLiteral("d:.h")}));
    auto window = startWindow(m_work, {folder});
    QVERIFY(!window->hasMultiSource());

    // The multi-select listing comes first so that the second one has state to keep or clear. With
    // browse, hasMultiSource() falls back to false; with a target mode it stays true.
    window->listDir(folder, fileDialog::ModeMultiSelect);
    window->listDir(folder, mode);
    QCOMPARE(window->mode(), mode);
    QCOMPARE(window->listBox()->itemType(), itemType);
    QCOMPARE(window->nameColumnIndex(), nameColumn);
    QCOMPARE(window->hasMultiSource(), multiSourceAfter);
    QStringList rows = {QStringLiteral(".."), QStringLiteral(".h"), QStringLiteral("sub")};
    if (withFiles)
        rows << QStringLiteral("file");
    QCOMPARE(rowTexts(window.get()), rows);
    // No row starts checked, and modes without check boxes report false for every row too.
    QCOMPARE(rowChecks(window.get()), QList<bool>(rows.size(), false));
    // The icon sits just before the name.
    QVERIFY(!window->listBox()->item(1)->pixmap(nameColumn - 1).isNull());
    QCOMPARE(window->currentFolder(), folder);
}

void TestListing::multiSelectAndBackKeepEntries()
{
    const QString folder = m_work + QLatin1String("/m");
    QVERIFY(makeTree(folder, {QStringLiteral("d:sub"), QStringLiteral("f:b"), QStringLiteral("f:a")}));
    auto window = startWindow(m_work, {folder});
    const QStringList rows = rowTexts(window.get());

    // Options, third entry: select several.
    press(window.get(), Qt::Key_F1);
    // The first option is current when the menu opens, so two presses reach the third.
    press(window.get(), Qt::Key_Down, 2);
    press(window.get(), Qt::Key_Return);
    QCOMPARE(window->mode(), int(fileDialog::ModeMultiSelect));
    QVERIFY(window->listBox()->hasCheckBoxes());
    QCOMPARE(rowTexts(window.get()), rows);
    QCOMPARE(rowChecks(window.get()), QList<bool>(rows.size(), false));

    // Back out of multi-select returns to browsing the same folder; it doesn't go up a level as it
    // does from a browse listing.
    press(window.get(), Qt::Key_F2);
    QCOMPARE(window->mode(), int(fileDialog::ModeBrowse));
    QVERIFY(!window->listBox()->hasCheckBoxes());
    QCOMPARE(rowTexts(window.get()), rows);
    QCOMPARE(window->currentFolder(), folder);
}

// Files alone are given here, since filter() adds the folder rows itself. They are in listing
// order, so "B.TXT" precedes "a.txt" even though matching ignores case.
void TestListing::filter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("files");

    QTest::newRow("pattern") << "*.txt" << QStringList{QStringLiteral("B.TXT"), QStringLiteral("a.txt")};
    QTest::newRow("ignores-case") << "*.TXT" << QStringList{QStringLiteral("B.TXT"), QStringLiteral("a.txt")};
    QTest::newRow("blank-separated")
        << "*.txt *.md" << QStringList{QStringLiteral("B.TXT"), QStringLiteral("a.txt"), QStringLiteral("c.md")};
    // Either pattern is enough: "*.md" takes c.md and "a*" takes a.txt, while B.TXT fits neither.
    QTest::newRow("semicolon-separated")
        << "*.md;a*" << QStringList{QStringLiteral("a.txt"), QStringLiteral("c.md")};
    QTest::newRow("single-character") << "?.md" << QStringList{QStringLiteral("c.md")};
    // The pattern asks for a leading dot, which .rc alone has among the files.
    QTest::newRow("hidden-files-match") << ".*" << QStringList{QStringLiteral(".rc")};
    QTest::newRow("matches-nothing") << "*.none" << QStringList{};
}

// The filter picks the files; folders show whatever their names, in every folder visited.
void TestListing::filter()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, files);
    const QString folder = m_work + QLatin1String("/f");
    // The folder x.txt is named like a file, so it would vanish under "*.md" if the filter were
    // applied to folders.
    const QStringList tree = {QStringLiteral("f:a.txt"), QStringLiteral("f:B.TXT"), QStringLiteral("f:c.md"),
                              QStringLiteral("f:.rc"), QStringLiteral("d:sub"), QStringLiteral("d:x.txt")};
    QVERIFY(makeTree(folder, tree));
    // The same tree one level down lets the same expected rows show that the filter outlives a
    // change of folder.
    QVERIFY(makeTree(folder + QLatin1String("/sub"), tree));
    auto window = startWindow(m_work, {folder, filter});

    // With "matches-nothing" the file list is empty and these three rows remain.
    const QStringList rows = QStringList{QStringLiteral(".."), QStringLiteral("sub"), QStringLiteral("x.txt")} + files;
    QCOMPARE(rowTexts(window.get()), rows);
    activateRow(window.get(), QStringLiteral("sub"));
    QCOMPARE(window->currentFolder(), folder + QLatin1String("/sub"));
    QCOMPARE(rowTexts(window.get()), rows);
}

void TestListing::resolvedPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("rows");   // empty: as FolderListing reads the folder

    QTest::newRow("usr-dot-dot") << "/usr/.." << "/" << QStringList{};
    QTest::newRow("doubled-slashes-at-root") << "//" << "/" << QStringList{};
    // Going up from the root stays at the root, so the surplus ".." parts change nothing.
    QTest::newRow("dot-dot-above-root") << "//../usr/../.." << "/" << QStringList{};
    // Step by step: a, then "." stays, b, ".." back to a, b again; the doubled and trailing
    // slashes drop out.
    QTest::newRow("dots-and-slashes") << "@//a/./b/../b/" << "@/a/b" << QStringList{QStringLiteral("..")};
    // Resolved against the current directory, which resolvedPaths() sets to the work folder.
    QTest::newRow("relative") << "a/../a" << "@/a" << QStringList{QStringLiteral(".."), QStringLiteral("b")};
    // The folder shown is the folder read: "link/.." is the folder holding the
    // link, not the parent of its target.
    QTest::newRow("dot-dot-after-link")
        << "@/link/.." << "@"
        << QStringList{QStringLiteral(".."), QStringLiteral("a"), QStringLiteral("far"), QStringLiteral("link"),
                       QStringLiteral("fm_en-us.lng")};
}

void TestListing::resolvedPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(QStringList, rows);
    QVERIFY(makeTree(m_work, {QStringLiteral("d:a/b"), QStringLiteral("f:far/target/inside"),
                              QStringLiteral("l:link=far/target")}));
    // The current directory belongs to the whole process. It is put back right after the window
    // starts and before the comparisons, because a failed one leaves the function at once.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_work));
    auto window = startWindow(m_work, {at(m_work, path)});
    QDir::setCurrent(previous);

    folder = at(m_work, folder);
    QCOMPARE(window->currentFolder(), folder);
    QCOMPARE(window->instructText(), folder);
    // What the root folder holds differs from one machine to the next, so the expected rows are
    // read with an empty filter instead of being written down.
    if (rows.isEmpty())
        rows = FolderListing::read(folder, QString(), FolderListing::FoldersAndFiles).rowNames();
    QCOMPARE(rowTexts(window.get()), rows);
}

// An entry that went away after the listing: the window is in it, says in the
// list that it is missing, and ".." leads up to the folder it was listed in.
void TestListing::vanishedFolder()
{
    const QString folder = m_work + QLatin1String("/v");
    QVERIFY(makeTree(folder, {QStringLiteral("d:gone"), QStringLiteral("f:file")}));
    auto window = startWindow(m_work, {folder});
    // Removed after the window has listed the parent, so the row is still there to activate
    // although its folder is gone.
    QVERIFY(QDir(folder + QLatin1String("/gone")).removeRecursively());

    activateRow(window.get(), QStringLiteral("gone"));
    QCOMPARE(rowTexts(window.get()), (QStringList{QStringLiteral(".."), QStringLiteral("[FT_FOLDER_MISSING]")}));
    QCOMPARE(window->currentFolder(), folder + QLatin1String("/gone"));
    QCOMPARE(window->instructText(), folder + QLatin1String("/gone"));
    // The notice is no row to choose: Down wraps round to "..".
    press(window.get(), Qt::Key_Down, 2);
    QCOMPARE(window->listBox()->currentItem(), 0);
    QCOMPARE(window->currentName(), QStringLiteral(".."));
    // ".." is already current, so this sends no Down and just the Return.
    activateRow(window.get(), QStringLiteral(".."));
    QCOMPARE(window->currentFolder(), folder);

    // A second step up shows that the window left the missing folder with an ordinary path and
    // goes on one level at a time.
    activateRow(window.get(), QStringLiteral(".."));
    QCOMPARE(window->currentFolder(), m_work);
}

// A reading longer than a blink (forced here) shows "reading" on the
// instruction line with the ".." row, answers the keys meanwhile, and fills the
// list in once read; a newer listing or Back while reading wins.
void TestListing::slowReadingSaysSoAndFillsIn()
{
    const QString folder = m_work + QLatin1String("/slow");
    QVERIFY(makeTree(folder, {QStringLiteral("d:sub/deep"), QStringLiteral("f:b"), QStringLiteral("f:a")}));
    auto window = startWindow(m_work, {m_work});
    // Set after the window has started, so its opening listing is read with the usual wait. The
    // setting is static and outlives the window, hence the guard below, which sets 100 again even
    // when a check fails.
    fileDialog::setReadingWait(-1);
    const auto restore = qScopeGuard([] { fileDialog::setReadingWait(100); });
    const QStringList rows = {QStringLiteral(".."), QStringLiteral("sub"), QStringLiteral("a"), QStringLiteral("b")};

    window->listDir(folder, fileDialog::ModeBrowse);
    // The test window has no catalogue: the key stands for its text.
    QCOMPARE(window->instructText(), QStringLiteral("FT_READING"));
    QCOMPARE(rowTexts(window.get()), QStringList{QStringLiteral("..")});
    press(window.get(), Qt::Key_Down);
    QCOMPARE(window->listBox()->currentItem(), 0);
    // Spins the event loop until the reading has delivered its rows; before this the list holds
    // just "..".
    QTRY_COMPARE(rowTexts(window.get()), rows);
    QCOMPARE(window->currentFolder(), folder);
    QCOMPARE(window->instructText(), folder);
    // The row the user moved to while reading stays current.
    QCOMPARE(window->listBox()->currentItem(), 0);

    // A listing made while another is read replaces it for good.
    window->listDir(folder + QLatin1String("/sub"), fileDialog::ModeBrowse);
    // Called with no event loop in between, so the reading of "sub" is replaced before its result
    // can be shown.
    window->listDir(folder, fileDialog::ModeBrowse);
    QTRY_COMPARE(rowTexts(window.get()), rows);
    // The reading it replaced was stopped; what it had posted has come and gone.
    QVERIFY(TestSupport::processPosted());
    QCOMPARE(rowTexts(window.get()), rows);

    // Back while "sub" is read leads up from "sub".
    window->listDir(folder + QLatin1String("/sub"), fileDialog::ModeBrowse);
    // Going up from the folder last shown would end in m_work instead. Landing in "slow" proves
    // that the folder being read already counts as the current one.
    press(window.get(), Qt::Key_F2);
    QTRY_COMPARE(rowTexts(window.get()), rows);
    QCOMPARE(window->currentFolder(), folder);
}

// Root ignores folder modes, so under root the check needs another user. The test locks a folder,
// opens the way to it, runs UnreadableChild in a second process and judges that process by its
// exit and output.
void TestListing::unreadableFolder()
{
    // The tree lies where the unprivileged user can reach it: every folder on
    // the way must be traversable.
    const QString base = m_work + QLatin1String("/shared");
    QVERIFY(makeTree(base, {QStringLiteral("d:open/locked/secret"), QStringLiteral("f:open/file")}));
    // Locked after makeTree(), which still had to put "secret" inside. Mode 0 shuts out the owner
    // as well, so an ordinary user can run the child without changing user.
    QVERIFY(::chmod(QFile::encodeName(base + QLatin1String("/open/locked")).constData(), 0) == 0);

    QStringList chain;
    // Collects base and each parent up to but without "/": for "/t/r/shared" that is
    // "/t/r/shared", "/t/r" and "/t".
    for (QString dir = base; dir != QLatin1String("/") && !dir.isEmpty(); dir = QFileInfo(dir).absolutePath())
        chain << dir;
    for (const QString &dir : chain) {
        // Permissions are widened within the test's own root; folders above it aren't the test's
        // to change and are merely checked further down.
        if (dir.startsWith(m_root->path()))
            QVERIFY(QFile::setPermissions(dir, QFile::permissions(dir) | QFile::ExeOther | QFile::ExeGroup
                                                   | QFile::ReadOther | QFile::ReadGroup));
    }

    QStringList command;
    QString program = QCoreApplication::applicationFilePath();
    // For an ordinary user the executable is started again directly, with no arguments and no
    // copy.
    if (::geteuid() == 0) {
        for (const QString &dir : chain) {
            if (!(QFile::permissions(dir) & QFile::ExeOther))
                QSKIP(qPrintable(QStringLiteral("%1 is not traversable by an unprivileged user").arg(dir)));
        }
        // A copy of this executable where that user can run it.
        const QString copy = base + QLatin1String("/tst_listing");
        QVERIFY(QFile::copy(program, copy));
        QVERIFY(QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOther | QFile::ReadOther));
        // Supplementary groups are cleared too, or the child would keep root's groups along with
        // their access. The copy comes last because setpriv takes what follows its options as the
        // program to run.
        command << QStringLiteral("--reuid=65534") << QStringLiteral("--regid=65534")
                << QStringLiteral("--clear-groups") << copy;
        program = QStringLiteral("setpriv");
    }

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Its presence makes main() run UnreadableChild, and its value tells the child where the tree
    // is.
    env.insert(QStringLiteral("FM_UNREADABLE_BASE"), base);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The caller's home and runtime directory may be closed to the other user, so HOME points into
    // the shared tree and the runtime directory is dropped.
    env.insert(QStringLiteral("HOME"), base);
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(base);
    child.start(program, command);
    // Also false when the child could not start, for instance because setpriv is not installed.
    QVERIFY2(child.waitForFinished(60000), "the child did not finish");
    // Kept as the message for the checks below. The folder's mode is restored before them, since a
    // failed check returns and the locked folder would then be hard to remove.
    const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
    ::chmod(QFile::encodeName(base + QLatin1String("/open/locked")).constData(), 0700);
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    // The two tests plus QTest's own initTestCase and cleanupTestCase make four. A slot added to
    // UnreadableChild changes this number, and a run that skipped its tests doesn't pass for a
    // success.
    QVERIFY2(output.contains("Totals: 4 passed, 0 failed"), output.constData());
}

void UnreadableChild::enterUnreadableFolder()
{
    const QString base = qEnvironmentVariable("FM_UNREADABLE_BASE");
    // Fails at once if this user can read the folder after all, as root could, because the rest
    // would then prove nothing.
    QVERIFY(!QDir(base + QLatin1String("/open/locked")).isReadable());
    auto window = startWindow(base, {base + QLatin1String("/open")});
    QCOMPARE(rowTexts(window.get()), (QStringList{QStringLiteral(".."), QStringLiteral("locked"), QStringLiteral("file")}));

    activateRow(window.get(), QStringLiteral("locked"));
    // The catalogue was written to the work folder and not to this base, so the bare key is shown
    // without brackets.
    QCOMPARE(rowTexts(window.get()), (QStringList{QStringLiteral(".."), QStringLiteral("FT_FOLDER_UNREADABLE")}));
    QCOMPARE(window->currentFolder(), base + QLatin1String("/open/locked"));
    QCOMPARE(window->instructText(), base + QLatin1String("/open/locked"));

    // New folder is refused with a notice, before any name is asked.
    const FileOps::Snapshot before = FileOps::snapshot(base);
    {
        // In place before the keys that bring the notice up, so that it can answer it. F1 and
        // Return take the first option, which is New folder here.
        TestSupport::ModalAnswer notice(TestSupport::pressLeft());
        press(window.get(), Qt::Key_F1);
        press(window.get(), Qt::Key_Return);
        QVERIFY(notice.wasAnswered());
        QCOMPARE(notice.seenTitle(), QStringLiteral("FT_ERROR"));
        QCOMPARE(notice.seenText(), QStringLiteral("FT_FOLDER_UNAVAILABLE"));
    }

    // Back goes up one level, to the folder it was entered from, which stays highlighted.
    TestSupport::pressKey(window.get(), Qt::Key_F2);
    QCOMPARE(window->currentFolder(), base + QLatin1String("/open"));
    QCOMPARE(window->currentName(), QStringLiteral("locked"));

    // A copy pasted in the unreadable folder is refused too, and still pending;
    // it never lands in the folder shown before.
    press(window.get(), Qt::Key_Down);
    QCOMPARE(window->currentName(), QStringLiteral("file"));
    // The second option opens a further choice, whose third entry makes "file" the pending copy.
    press(window.get(), Qt::Key_F1);
    press(window.get(), Qt::Key_Down);
    press(window.get(), Qt::Key_Return);
    press(window.get(), Qt::Key_Down, 2);
    press(window.get(), Qt::Key_Return);
    QCOMPARE(window->mode(), int(fileDialog::ModeCopyTarget));
    // The copy-target listing shows folders alone, and the unreadable one is still among them and
    // can be entered.
    activateRow(window.get(), QStringLiteral("locked"));
    QCOMPARE(window->currentFolder(), base + QLatin1String("/open/locked"));
    {
        TestSupport::ModalAnswer notice(TestSupport::pressLeft());
        // In this mode the second option is the paste.
        press(window.get(), Qt::Key_F1);
        press(window.get(), Qt::Key_Down);
        press(window.get(), Qt::Key_Return);
        QVERIFY(notice.wasAnswered());
        QCOMPARE(notice.seenText(), QStringLiteral("FT_FOLDER_UNAVAILABLE"));
    }
    // The refusal changes neither the mode nor the source, so the user can still paste in another
    // folder.
    QCOMPARE(window->mode(), int(fileDialog::ModeCopyTarget));
    QCOMPARE(window->pendingSource(), base + QLatin1String("/open/file"));
    // Compares the whole tree with the snapshot taken before the first refusal, which covers both
    // the new folder and the paste.
    QCOMPARE(FileOps::describeDifference(FileOps::snapshot(base), before), QString());
}

void UnreadableChild::startInUnreadableFolder()
{
    const QString base = qEnvironmentVariable("FM_UNREADABLE_BASE");
    const QString locked = base + QLatin1String("/open/locked");
    // Here the window has never shown the parent, so Back has to work from the path and not from a
    // folder visited earlier.
    auto window = startWindow(base, {locked});
    QCOMPARE(rowTexts(window.get()), (QStringList{QStringLiteral(".."), QStringLiteral("FT_FOLDER_UNREADABLE")}));
    QCOMPARE(window->currentFolder(), locked);
    QCOMPARE(window->instructText(), locked);
    TestSupport::pressKey(window.get(), Qt::Key_F2);
    QCOMPARE(window->currentFolder(), base + QLatin1String("/open"));
}

int main(int argc, char **argv)
{
    // The application gets the program name alone; QTest's options go to qExec() and can't be
    // taken for a folder or filter.
    CommandLine::set({QByteArray(argv[0])});
    ZApplication app(CommandLine::count(), CommandLine::vector(), 1);
    if (qEnvironmentVariableIsSet("FM_UNREADABLE_BASE")) {
        UnreadableChild child;
        // qExec() returns the number of failures, so 0 tells the waiting parent that everything
        // passed.
        return QTest::qExec(&child, argc, argv);
    }
    TestListing test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_listing.moc"
