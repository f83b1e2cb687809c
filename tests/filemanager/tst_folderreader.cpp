/*
 * Builds one tree of awkward entries in a temporary folder and reads it twice for each table row:
 * FolderListing::read gives the expected listing and readFast must match it in readability, path,
 * names and order. The window is then held to the same reference, for its rows, icons and checks,
 * and a second folder of random names tests the sort order, also with one thread. The table rows
 * share the tree made by initTestCase and leave it as it is, so its permissions stay locked until
 * cleanupTestCase lifts them. As root those locks do not bind, so the comparison runs once more in
 * a child process under another user id.
 */
#include "filedialog.h"

#include "fmtest.h"
#include "filenamebytes.h"
#include "folderlisting.h"
#include "res_icon_reader.h"
#include "zlistbox.h"
#include "zlistboxitem.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FmTest;

// The fast reading of a folder against the plain two-pass QDir reading, on one
// folder that holds every kind of entry the two could disagree on: folders and
// files, hidden ones, names in mixed case, with blanks and in other scripts,
// names that aren't UTF-8, links to folders, files, special files and nowhere,
// a fifo, and folders that can be listed but not entered (or neither).
class TestFolderReader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameAsReference_data();
    void sameAsReference();
    void windowShowsReference_data();
    void windowShowsReference();
    void manyNamesInReferenceOrder();
    void unprivileged();

private:
    // Locks or unlocks the three restricted folders together. It must come after their contents
    // are made and be undone before the tree is removed.
    void setPermissions(bool locked);

    // Removes the folder when the test object is destroyed, which is after cleanupTestCase has
    // run.
    QTemporaryDir m_dir;
    QString m_base;
};

namespace {

// Puts the base folder in for each '@': with base /tmp/x, "@/mixed" becomes "/tmp/x/mixed". A path
// with no '@' passes unchanged, which is how the relative rows stay relative. The path is taken by
// value because replace() edits it in place.
QString at(const QString &base, QString path)
{
    return path.replace(QLatin1Char('@'), base);
}

// Names that aren't UTF-8: a stray byte, an overlong "/", a lone surrogate, a
// cut-off sequence; and valid euro signs. The last two are folders.
const char *const RawNames[] = {"bad\xff", "\xc0\xaf", "\xed\xa0\x80.txt", "cut\xe2\x82", "ok\xe2\x82\xac.txt",
                                "dir\xc0", "dir\xe2\x82\xac"};

// Makes an entry straight from its bytes. The system calls are used because a name that isn't
// UTF-8 would not survive the trip through QString. Returns false when the entry could not be
// made.
bool makeRaw(const QByteArray &path, bool folder)
{
    if (folder)
        return ::mkdir(path.constData(), 0700) == 0;
    // Without O_EXCL a file that is already there is opened and counts as made, whereas mkdir
    // above fails on an existing folder.
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0600);
    return fd >= 0 && ::close(fd) == 0;
}

}

// Order matters here: the tree first, then the entries that need system calls, and the permissions
// last.
void TestFolderReader::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_base = m_dir.path();
    const QString mixed = m_base + QLatin1String("/mixed");
    // Some entries are there for their clashes: "x.txt" is a folder that looks like a text file,
    // "A" and "a" differ in case alone, "loop" links to itself, and "*", "[x].txt" and "?.md" are
    // plain names made of filter characters.
    QVERIFY(makeTree(mixed, {
        QStringLiteral("d:Beta"), QStringLiteral("d:alpha"), QStringLiteral("d:.hidden"), QStringLiteral("d:Zeta dir"),
        QString::fromUtf8("d:\xd0\xba\xd0\xb8\xd1\x80\xd0\xb8\xd0\xbb\xd0\xbb\xd0\xb8\xd1\x86\xd0\xb0"),
        QString::fromUtf8("d:\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"), QStringLiteral("d:x.txt"), QStringLiteral("d:A"),
        QStringLiteral("d:a"), QStringLiteral("d:sub/inner"), QStringLiteral("f:sub/inner/deep.txt"),
        QStringLiteral("f:a.txt"), QStringLiteral("f:B.TXT"), QStringLiteral("f:c.md"), QStringLiteral("f:.rc"),
        QStringLiteral("f:two words.txt"), QStringLiteral("f:trail "), QStringLiteral("f: lead.md"),
        QString::fromUtf8("f:\xc3\x84pfel.txt"), QString::fromUtf8("f:\xc3\xa4pfel.TXT"),
        // Beyond the basic plane against the top of it: UTF-16 order puts the
        // emoji (a surrogate pair) before the full-width letter.
        QString::fromUtf8("f:\xf0\x9f\x98\x80.txt"), QString::fromUtf8("f:\xef\xbc\xa1.txt"),
        QStringLiteral("f:*"), QStringLiteral("f:[x].txt"), QStringLiteral("f:?.md"), QStringLiteral("f:name.TxT"),
        QStringLiteral("f:10"), QStringLiteral("f:9"), QStringLiteral("f:_x"), QStringLiteral("f:~y"),
        // Long shared beginnings, names that begin others, lengths around eight and sixteen.
        QStringLiteral("f:abcdefgh"), QStringLiteral("f:abcdefghi"), QStringLiteral("f:abcdefgg"),
        QStringLiteral("f:abcdefghabcdefgh"), QStringLiteral("f:abcdefghabcdefgh1"), QStringLiteral("f:abcdefghabcdefgG"),
        QStringLiteral("f:common beginning of many names 10.txt"), QStringLiteral("f:common beginning of many names 9.txt"),
        QStringLiteral("f:common beginning of many names.txt"), QStringLiteral("d:common beginning of many names"),
        QString::fromUtf8("f:common beginning of many names Ã¤.txt"),
        QString::fromUtf8("f:common beginning of many names ð"),
        QString::fromUtf8("f:common beginning of many names ï¼¡"),
        QStringLiteral("l:toFolder=Beta"), QStringLiteral("l:toFile=a.txt"), QStringLiteral("l:dangling=nowhere"),
        QStringLiteral("l:loop=loop"), QStringLiteral("l:toNull=/dev/null"), QStringLiteral("l:toPipe=pipe"),
        QStringLiteral("l:toPipe.txt=pipe"), QStringLiteral("l:toLocked=locked"), QStringLiteral("l:.hiddenLink=alpha"),
        QStringLiteral("l:link.md=c.md"), QStringLiteral("l:dirlink.txt=alpha"), QStringLiteral("l:up=.."),
        QStringLiteral("d:locked"), QStringLiteral("f:locked/secret"),
        QStringLiteral("d:listonly/inner"), QStringLiteral("f:listonly/file.txt"),
        QStringLiteral("l:listonly/link=file.txt"), QStringLiteral("l:listonly/dirlink=inner"),
        QStringLiteral("d:passonly/inner"), QStringLiteral("f:passonly/file.txt"),
    }));
    // From here on paths are bytes, so that the names below can be appended without any decoding.
    const QByteArray raw = QFile::encodeName(mixed);
    // The links "toPipe" and "toPipe.txt" have pointed at nothing until now; this gives them their
    // target.
    QCOMPARE(::mkfifo((raw + "/pipe").constData(), 0600), 0);
    // A fifo whose name matches "*.txt", so that the filter alone can't decide whether it is
    // listed.
    QCOMPARE(::mkfifo((raw + "/pipe.txt").constData(), 0600), 0);
    // Not UTF-8: a stray byte, an overlong "/", a lone surrogate, a cut-off
    // sequence; and one valid euro sign.
    for (const char *name : {"bad\xff", "\xc0\xaf", "\xed\xa0\x80.txt", "cut\xe2\x82", "ok\xe2\x82\xac.txt"})
        QVERIFY(makeRaw(raw + '/' + name, false));
    QVERIFY(makeRaw(raw + "/dir\xc0", true));
    QVERIFY(makeRaw(raw + "/dir\xe2\x82\xac", true));
    // Last, because "locked/secret" and the entries of the other two folders could not be made by
    // an ordinary user once the modes are set.
    setPermissions(true);
}

void TestFolderReader::cleanupTestCase()
{
    // The temporary folder can only be removed once it can be entered again,
    // and Qt can't remove what it can't name.
    setPermissions(false);
    // Ends in a slash so that each raw name can be appended as it is.
    const QByteArray raw = QFile::encodeName(m_base + QLatin1String("/mixed/"));
    for (const char *name : RawNames) {
        // unlink() refuses a folder, so what it can't remove is tried as an empty folder. The
        // result of rmdir() is not looked at: a name that was never made fails both calls and the
        // loop goes on.
        if (::unlink((raw + name).constData()) != 0)
            ::rmdir((raw + name).constData());
    }
}

// Sets the modes of the table below, or 0700 on all three folders when unlocking. A failing
// QCOMPARE returns from this function alone, and the caller carries on after it.
void TestFolderReader::setPermissions(bool locked)
{
    const QString mixed = m_base + QLatin1String("/mixed/");
    // Three ways to be restricted: mode 0 allows nothing; 0500 & ~0100 is 0400, which lets the
    // names be listed but not the entries looked up; 0100 lets a known name be reached but not the
    // folder listed.
    const struct {
        const char *name;
        mode_t mode;
    } folders[] = {{"locked", 0}, {"listonly", 0500 & ~0100}, {"passonly", 0100}};
    for (const auto &folder : folders)
        QCOMPARE(::chmod(QFile::encodeName(mixed + QLatin1String(folder.name)).constData(), locked ? folder.mode : 0700), 0);
}

// Makes 70 rows: 16 filters on the one mixed folder and 19 paths with the one filter "*.txt", each
// with files and without.
void TestFolderReader::sameAsReference_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("withFiles");

    // Covers a null and an empty filter, filters made of blanks and separators, both separators
    // between patterns, patterns that differ from the names in case, one that matches nothing, and
    // "x.txt", which names a folder.
    const QStringList filters = {
        QString(), QString(QLatin1String("")), QStringLiteral("*.txt"), QStringLiteral("*.TXT *.md"),
        QStringLiteral("*.md;a*"), QStringLiteral("  ;  "), QStringLiteral(" "), QStringLiteral("[a-c]*"),
        QStringLiteral("?.md"), QStringLiteral("*.txt;*"), QStringLiteral(".*"), QStringLiteral("*.none"),
        QStringLiteral("*.txt  *.md"), QStringLiteral("x.txt"), QString::fromUtf8("\xc3\xa4*"), QStringLiteral("to*"),
    };
    for (const QString &filter : filters) {
        for (const bool withFiles : {true, false}) {
            // The null filter gets a label of its own, or its row would carry the same name as the
            // empty filter's.
            const QString name = QStringLiteral("mixed filter '%1'%2")
                                     .arg(filter.isNull() ? QStringLiteral("(null)") : filter,
                                          withFiles ? QString() : QStringLiteral(" folders only"));
            // The '@' is stored unexpanded and replaced when the row runs, so the random name of
            // the temporary folder stays out of the table.
            QTest::newRow(qPrintable(name)) << "@/mixed" << filter << withFiles;
        }
    }

    // Besides good folders these are paths with "." and ".." in them, doubled and trailing
    // slashes, links in the middle and at the end, things that aren't folders, folders without the
    // needed rights, a climb above the root and the empty path. For those that can't be read, both
    // readings must agree on that too.
    const QStringList paths = {
        QStringLiteral("mixed"), QStringLiteral("./mixed/../mixed/sub"), QStringLiteral("@//mixed/./sub/../"),
        QStringLiteral("@/mixed/toFolder/.."), QStringLiteral("@/mixed/toFolder"), QStringLiteral("@/mixed/up"),
        QStringLiteral("@/missing"), QStringLiteral("@/mixed/a.txt"), QStringLiteral("@/mixed/pipe"),
        QStringLiteral("@/mixed/dangling"), QStringLiteral("@/mixed/toNull"), QStringLiteral("@/mixed/locked"),
        QStringLiteral("@/mixed/toLocked"), QStringLiteral("@/mixed/listonly"), QStringLiteral("@/mixed/passonly"),
        QString::fromUtf8("@/mixed/\xd0\xba\xd0\xb8\xd1\x80\xd0\xb8\xd0\xbb\xd0\xbb\xd0\xb8\xd1\x86\xd0\xb0/"),
        QStringLiteral("/usr/.."), QStringLiteral("//../usr/../.."), QStringLiteral(""),
    };
    for (const QString &path : paths) {
        for (const bool withFiles : {true, false}) {
            const QString name = QStringLiteral("path '%1'%2").arg(path, withFiles ? QString() : QStringLiteral(" folders only"));
            QTest::newRow(qPrintable(name)) << path << QStringLiteral("*.txt") << withFiles;
        }
    }
}

// Reads the same path twice with the same arguments, first by the reference and then by the fast
// way, and compares the four results.
void TestFolderReader::sameAsReference()
{
    QFETCH(QString, path);
    QFETCH(QString, filter);
    QFETCH(bool, withFiles);
    const auto entries = withFiles ? FolderListing::FoldersAndFiles : FolderListing::FoldersOnly;
    // Relative paths are read from the fixture's folder.
    const QString previous = QDir::currentPath();
    // The current folder belongs to the whole process, so a row that left it changed would alter
    // what relative paths mean in later tests.
    QVERIFY(QDir::setCurrent(m_base));
    const FolderListing expected = FolderListing::read(at(m_base, path), filter, entries);
    const FolderListing fast = FolderListing::readFast(at(m_base, path), filter, entries);
    // Put back before the comparisons, because a failing QCOMPARE returns at once and would skip
    // it.
    QDir::setCurrent(previous);

    // Compared first, so that a folder one side could not read is reported as such and not as a
    // difference in names.
    QCOMPARE(fast.readable, expected.readable);
    QCOMPARE(fast.absolutePath, expected.absolutePath);
    // Lists are equal only with the same names in the same order, so this checks the sorting as
    // well as the contents.
    QCOMPARE(fast.folders, expected.folders);
    QCOMPARE(fast.files, expected.files);
}

void TestFolderReader::windowShowsReference_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("browse") << int(fileDialog::ModeBrowse);
    QTest::newRow("copy-target") << int(fileDialog::ModeCopyTarget);
    QTest::newRow("move-target") << int(fileDialog::ModeMoveTarget);
    QTest::newRow("multi-select") << int(fileDialog::ModeMultiSelect);
}

// The window's rows and icons are the reference reading's, in every mode.
void TestFolderReader::windowShowsReference()
{
    // The mode travels as an int, the type of the column, and is compared with the enum values
    // below.
    QFETCH(int, mode);
    const QString mixed = m_base + QLatin1String("/mixed");
    auto window = startWindow(m_base, {mixed, QStringLiteral("*.txt *.md")});
    // Lists the folder again in the mode under test; startWindow was given no mode.
    window->listDir(mixed, mode);

    // Browsing and multi-select show files; the two modes that choose a target show folders alone,
    // and the reference has to be read the same way.
    const bool withFiles = mode == fileDialog::ModeBrowse || mode == fileDialog::ModeMultiSelect;
    const FolderListing expected = FolderListing::read(
        mixed, QStringLiteral("*.txt *.md"), withFiles ? FolderListing::FoldersAndFiles : FolderListing::FoldersOnly);
    // Guards against a comparison of two empty lists, which would pass without testing anything.
    QVERIFY(!expected.folders.isEmpty());
    // Files must be present exactly when the mode lists them, so the filter is known to let some
    // through.
    QVERIFY(withFiles == !expected.files.isEmpty());
    // Shown readably; a stray byte as an escape.
    QStringList shown;
    for (const QString &name : expected.rowNames())
        shown << Handset::readableFileName(name);
    // Makes sure that the folder whose name ends in the stray byte 0xC0 is among the rows, so that
    // the escape is really tested.
    QVERIFY(shown.contains(QStringLiteral("dir\\xC0")));
    QCOMPARE(rowTexts(window.get()), shown);
    QCOMPARE(window->currentFolder(), expected.absolutePath);
    QCOMPARE(window->instructText(), expected.absolutePath);
    // A folder listed anew has no highlighted row.
    QCOMPARE(window->listBox()->currentItem(), -1);
    // One check state per row, the ".." row included, and none of them set.
    QCOMPARE(rowChecks(window.get()), QList<bool>(expected.rowNames().size(), false));

    const RES_ICON_Reader reader;
    // cacheKey() identifies a pixmap's data, so equal keys show that a row carries the very icon
    // the reader hands out, without comparing pixels.
    const qint64 up = reader.getIcon(QStringLiteral("gen_back_to_arrw_small.bmp"), true).cacheKey();
    const qint64 folder = reader.getIcon(QStringLiteral("fm_folder_small.bmp"), true).cacheKey();
    const qint64 file = reader.getIcon(QStringLiteral("fm_insert_file_small.bmp"), true).cacheKey();
    // The icon sits in the column just before the name.
    const int iconColumn = window->nameColumnIndex() - 1;
    for (int i = 0; i < window->listBox()->count(); ++i) {
        // Row 0 leads up, folders follow and files come last. With three folders, rows 1 to 3 must
        // have the folder icon and row 4 onwards the file icon.
        const qint64 expectedIcon = i == 0 ? up : i <= expected.folders.size() ? folder : file;
        QVERIFY2(window->listBox()->item(i)->pixmap(iconColumn).cacheKey() == expectedIcon, qPrintable(QString::number(i)));
    }
}

// Many names that share long beginnings and differ around the sixteenth byte,
// in every kind of unit: ASCII, controls, two- and three-byte characters,
// characters beyond the basic plane and stray bytes. The fast reading sorts
// them exactly as the reference does, and the window shows each readably.
void TestFolderReader::manyNamesInReferenceOrder()
{
    // A folder apart from the shared tree, because the counts below need it to hold nothing but
    // the generated names.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray base = QFile::encodeName(dir.path()) + '/';
    // Pieces are joined without regard to their borders, so new characters can arise: "\xe2\x82"
    // followed by "\x80" is a valid three-byte character, while either one alone is stray.
    const QByteArrayList pieces = {"a", "A", "z", "0", " ", ".", "_", "~", "\x01", "\x1f", "\x7f",
                                   "\xc3\xa4", "\xc3\x84", "\xdf\xbf", "\xe5\x86\x99", "\xef\xbc\xa1",
                                   "\xf0\x9f\x98\x80", "\xff", "\x80", "\xe2\x82"};
    // Lengths of 0, 4, 14, 15, 16 and again 14 bytes. The last is seven two-byte characters, so
    // its length in bytes differs from its length in UTF-16 units.
    const QByteArrayList beginnings = {"", "same", "abcdefghijklmn", "abcdefghijklmno", "abcdefghijklmnop",
                                       "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4"};
    // A fixed seed gives the same names on each run, so a failure can be repeated and the bounds
    // on the number of folders hold steadily.
    QRandomGenerator random(20240617);
    // The set drops duplicates; the loop goes on until 600 different names are there.
    QSet<QByteArray> names;
    while (names.size() < 600) {
        QByteArray name = beginnings.at(int(random.bounded(int(beginnings.size()))));
        // One to six pieces. The longest possible name is 16 + 6 * 4 = 40 bytes, far below the
        // usual limit of 255.
        const int more = 1 + int(random.bounded(6));
        for (int i = 0; i < more; ++i)
            name += pieces.at(int(random.bounded(int(pieces.size()))));
        // These two exist in each folder already and can't be made.
        if (name == "." || name == "..")
            continue;
        names.insert(name);
    }
    // Qt can't remove what it can't name.
    const auto removeAll = qScopeGuard([&] {
        // Runs on each way out of the function, also when a check fails halfway. The guard is
        // declared after the temporary folder and so is destroyed before it, which leaves that
        // folder empty for its own removal. Names not yet made simply fail both calls.
        for (const QByteArray &name : names) {
            if (::unlink((base + name).constData()) != 0)
                ::rmdir((base + name).constData());
        }
    });
    int folders = 0;
    for (const QByteArray &name : names) {
        // The kind follows from the last byte, so it is the same on each run: "0" is 48, divisible
        // by 3, and gives a folder; "a" is 97, remainder 1, and gives a file.
        const bool folder = uchar(name.back()) % 3 == 0;
        folders += folder;
        // The name is percent-encoded for the message, since it may hold control characters or
        // stray bytes.
        QVERIFY2(makeRaw(base + name, folder), name.toPercentEncoding().constData());
    }
    // Both kinds must be well represented, or one of the two sorted lists would hardly be tested.
    QVERIFY(folders > 50 && folders < 550);

    const FolderListing expected = FolderListing::read(dir.path(), QString(), FolderListing::FoldersAndFiles);
    const FolderListing fast = FolderListing::readFast(dir.path(), QString(), FolderListing::FoldersAndFiles);
    // Shows that the reference itself lost nothing: hidden names and names that aren't UTF-8 are
    // counted too.
    QCOMPARE(expected.folders.size() + expected.files.size(), names.size());
    QCOMPARE(fast.folders, expected.folders);
    QCOMPARE(fast.files, expected.files);
    // One thread doing it all reads the same.
    const FolderListing::CompactListing alone = FolderListing::readCompact(
        dir.path(), QString(), FolderListing::FoldersAndFiles, nullptr, FolderListing::Threads::ReaderOnly);
    // The compact form keeps the names in one string and describes each by offset and length, so
    // they are cut out again before they can be compared.
    QStringList aloneFolders, aloneFiles;
    for (const ZTextSpan &span : alone.folders)
        aloneFolders << alone.names.mid(span.offset, span.length);
    for (const ZTextSpan &span : alone.files)
        aloneFiles << alone.names.mid(span.offset, span.length);
    QCOMPARE(aloneFolders, expected.folders);
    QCOMPARE(aloneFiles, expected.files);

    // Started without a filter, so that the window shows all 600 names.
    auto window = startWindow(dir.path(), {dir.path()});
    QStringList shown;
    for (const QString &name : expected.rowNames())
        shown << Handset::readableFileName(name);
    QCOMPARE(rowTexts(window.get()), shown);
}

// Root reads every folder; the table runs again as an unprivileged user, for
// whom the locked folders are locked.
void TestFolderReader::unprivileged()
{
    // For an ordinary user the modes set by initTestCase already take effect, and a second run
    // would add nothing.
    if (::geteuid() != 0)
        QSKIP("not root: the table already ran with the locked folders locked");
    QTemporaryDir place;
    QVERIFY(place.isValid());
    // QTemporaryDir makes its folder for the owner alone. Others need to enter it to reach the
    // copy of the program.
    QVERIFY(QFile::setPermissions(place.path(), QFile::permissions(place.path()) | QFile::ExeOther | QFile::ReadOther));
    const QString copy = place.path() + QLatin1String("/tst_folderreader");
    // The test program runs itself: the copy lies where the other user can reach it, whatever the
    // rights on the folder it was built in.
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    QVERIFY(QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOther | QFile::ReadOther));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child must not depend on a display, which the other user might not be allowed to use.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), place.path());
    // Without TMPDIR the child makes its own temporary folder in the system's default place and
    // not in one that may belong to root.
    env.remove(QStringLiteral("TMPDIR"));
    // The runtime folder belongs to the calling user's session and is no use to another user id.
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(place.path());
    // Drops user, group and extra groups before the copy starts, as a left-over group could still
    // grant access. The last argument picks the one test function; initTestCase and
    // cleanupTestCase run around it, so the child builds and locks its own tree.
    child.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                            QStringLiteral("--clear-groups"), copy, QStringLiteral("sameAsReference")});
    // Also false when setpriv could not be started. The limit is one minute.
    QVERIFY2(child.waitForFinished(60000), "the child did not finish");
    const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
    // The exit code of a test program is zero when nothing failed; on any other end the child's
    // whole output becomes the message.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    // Makes sure that the tests really ran and printed their totals. The leading blank keeps "10
    // failed" from matching.
    QVERIFY2(output.contains(" 0 failed"), output.constData());
}

int main(int argc, char **argv)
{
    // The application sees the program name alone, while qExec below gets the full arguments. Test
    // options such as a function name thus never reach ZApplication. The line must be set before
    // the application is made from it.
    CommandLine::set({QByteArray(argv[0])});
    ZApplication app(CommandLine::count(), CommandLine::vector(), 1);
    TestFolderReader test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_folderreader.moc"
