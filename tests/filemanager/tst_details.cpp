// The Details entry of the Manage menu: what the notice says about a file, a
// folder (counted in the background), a link and an entry that is gone.
#include "filedialog.h"

#include "fmtest.h"
#include "handsettextpopup.h"
#include "testsupport.h"
#include "zlistbox.h"
#include "zsoftkey.h"

#include <QDateTime>
#include <QTest>

#include <sys/stat.h>

using namespace FmTest;
using namespace TestSupport;

namespace {

// Moves the cursor down to the row called name and leaves it there. The row is checked before each
// key press, and the loop runs count + 1 times because a window may start with no current row:
// with 2 rows the checks see no row, then the first, then the second. False means the name never
// came up.
bool goTo(fileDialog *window, const QString &name)
{
    for (int i = 0; i <= window->listBox()->count(); ++i) {
        if (window->listBox()->currentItem() >= 0 && window->currentName() == name)
            return true;
        pressKey(window, Qt::Key_Down);
    }
    return false;
}

// Options, Manage, then the last entry of the submenu (Details).
void chooseDetails(fileDialog *window)
{
    // F1 opens the Options menu on its first entry, Down goes to Manage and Return opens its
    // submenu. Up from the submenu's first entry wraps round to the last one.
    pressKey(window, Qt::Key_F1);
    pressKey(window, Qt::Key_Down);
    pressKey(window, Qt::Key_Return);
    pressKey(window, Qt::Key_Up);
    // Guards the walk above: if the menus change order, the comparison fails and returns before
    // Return can choose some other entry, such as Delete.
    QCOMPARE(window->getSoftKey()->openMenu()->text(window->getSoftKey()->openMenu()->currentIndex()),
             QString("[FT_DETAILS]"));
    pressKey(window, Qt::Key_Return);
}

// The notice's lines once any count has ended; closes it with OK.
struct Notice {
    QString title;
    QStringList lines;
    // Stays false unless the popup came up and was answered, so a test checks it before it trusts
    // title and lines.
    bool shown = false;
};

Notice readDetails(fileDialog *window)
{
    Notice notice;
    // Has to be in place before chooseDetails, as the popup is answered while that call is still
    // working the keys. It writes into notice by reference, so notice is declared first and
    // outlives it.
    ModalAnswer answer([&notice](ZPopup *popup) {
        notice.title = popup->title();
        auto *text = qobject_cast<HandsetTextPopup *>(popup);
        QVERIFY(text);
        // A folder's count runs in the background and the text holds the counting mark until it
        // ends. Splitting the text earlier would give lines without the final numbers.
        QVERIFY(waitFor([text] { return !text->text().contains("[FT_COUNTING]"); }, 20000));
        notice.lines = text->text().split('\n');
        pressKey(popup, Qt::Key_F1);
    });
    chooseDetails(window);
    notice.shown = answer.wasAnswered();
    return notice;
}

// Gives what follows key on the first line that starts with it: "[FT_DETAIL_ENTRIES]8" gives "8".
// A missing line gives "(no line)", which keeps it apart from a line with an empty value. The
// closing bracket in the key stops one key from matching a longer one.
QString lineOf(const Notice &notice, const QString &key)
{
    for (const QString &line : notice.lines) {
        if (line.startsWith(key))
            return line.mid(key.size());
    }
    return QString("(no line)");
}

}

class TestDetails : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void file();
    void folderIsCounted();
    void link_data();
    void link();
    void vanishedEntry();
    void upRowShowsNothing();

private:
    std::unique_ptr<HandsetRoot> m_root;
    QString m_dir;
};

void TestDetails::init()
{
    m_root = std::make_unique<HandsetRoot>();
    QVERIFY(m_root->isValid());
    // The catalogue's texts are their own keys in brackets, so the tests can look for keys.
    // FT_BYTES is left out of that and gets a real text with %1, or the exact byte count would
    // have no place to appear.
    QVERIFY(writeFile(m_root->work() + "/fm_en-us.lng",
                      bracketCatalogue(allKeys(), {"FT_BYTES"}) + "FT_BYTES = %1 bytes\n"));
    // A folder of its own keeps the catalogue file, which lies in the work folder, out of the
    // listing.
    m_dir = m_root->work() + "/dir";
    QVERIFY(QDir().mkpath(m_dir));
}

void TestDetails::cleanup()
{
    // The windows are locals of the test functions, so they are gone before the root they were
    // started on.
    m_root.reset();
}

void TestDetails::file()
{
    const QString path = m_dir + "/report.txt";
    QVERIFY(writeFile(path, QByteArray(3000, 'x')));
    // Owner read and write plus group read is what must show as "rw-r-----". The owner's write bit
    // is also needed to open the file just below.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The time is set after the content is written, since a later write would move it again. It
    // has no seconds, as the short format compared below need not show them.
    const QDateTime modified(QDate(2021, 3, 4), QTime(5, 6));
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    file.close();

    auto window = startWindow(m_root->work(), {m_dir});
    QVERIFY(goTo(window.get(), "report.txt"));
    const Notice notice = readDetails(window.get());
    QVERIFY(notice.shown);
    QCOMPARE(notice.title, QString("[FT_DETAILS]"));
    QCOMPARE(lineOf(notice, "[FT_DETAIL_NAME]"), QString("report.txt"));
    QCOMPARE(lineOf(notice, "[FT_DETAIL_KIND]"), QString("[FT_KIND_FILE]"));
    // The short size, then the exact one in the language's digits.
    const QString size = lineOf(notice, "[FT_DETAIL_SIZE]");
    // 3000 / 1024 is 2.93, so the short size is 2.9 kB. The exact size has the comma that US
    // English puts between thousands.
    QCOMPARE(size, QString("2.9 kB (3,000 bytes)"));
    QCOMPARE(lineOf(notice, "[FT_DETAIL_MODIFIED]"), QLocale(QLocale::English, QLocale::UnitedStates).toString(modified, QLocale::ShortFormat));
    QCOMPARE(lineOf(notice, "[FT_DETAIL_PERMISSIONS]"), QString("rw-r-----"));
    // Free space depends on the disk the test runs on, so no exact value is expected.
    QVERIFY(!lineOf(notice, "[FT_DETAIL_FREE]").isEmpty());
    QVERIFY(lineOf(notice, "[FT_DETAIL_FREE]") != "[FT_UNKNOWN]");
    // A plain file has neither an entry count nor a link target, so those lines must be absent and
    // not just empty.
    QCOMPARE(lineOf(notice, "[FT_DETAIL_ENTRIES]"), QString("(no line)"));
    QCOMPARE(lineOf(notice, "[FT_DETAIL_TARGET]"), QString("(no line)"));
    // The listing is as it was.
    QCOMPARE(window->currentName(), QString("report.txt"));
    QCOMPARE(window->currentFolder(), m_dir);
}

// Every entry below the folder and the bytes of its files; links are counted,
// not followed, so a loop of links and a link to a big file outside add nothing.
void TestDetails::folderIsCounted()
{
    const QString folder = m_dir + "/Album";
    QVERIFY(writeFile(folder + "/a.jpg", QByteArray(1000, 'a')));
    QVERIFY(writeFile(folder + "/inner/b.jpg", QByteArray(2000, 'b')));
    QVERIFY(writeFile(folder + "/inner/deeper/c.jpg", QByteArray(30, 'c')));
    QVERIFY(QDir().mkpath(folder + "/empty"));
    QVERIFY(writeFile(m_root->work() + "/big", QByteArray(100000, 'x')));
    // Relative to inner, ".." is Album itself, so a count that followed the link would go round in
    // a circle.
    QVERIFY(QFile::link("..", folder + "/inner/loop"));
    QVERIFY(QFile::link(m_root->work() + "/big", folder + "/big-link"));

    auto window = startWindow(m_root->work(), {m_dir});
    QVERIFY(goTo(window.get(), "Album"));
    const Notice notice = readDetails(window.get());
    QVERIFY(notice.shown);
    QCOMPARE(lineOf(notice, "[FT_DETAIL_KIND]"), QString("[FT_KIND_FOLDER]"));
    // a.jpg, inner, b.jpg, deeper, c.jpg, empty, loop, big-link
    QCOMPARE(lineOf(notice, "[FT_DETAIL_ENTRIES]"), QString("8"));
    const QString size = lineOf(notice, "[FT_DETAIL_SIZE]");
    // 1000 + 2000 + 30 bytes make 3030, and 3030 / 1024 is 2.96, shown as 3.0 kB. Following
    // big-link would add 100000 more.
    QCOMPARE(size, QString("3.0 kB (3,030 bytes)"));
}

void TestDetails::link_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("kind");
    // Both targets are relative names, and link() expects the notice to show them just as they are
    // written here, not as full paths.
    QTest::newRow("to-file") << "report.txt" << "[FT_KIND_LINK_FILE]";
    QTest::newRow("to-folder") << "sub" << "[FT_KIND_LINK_FOLDER]";
}

void TestDetails::link()
{
    QFETCH(QString, target);
    QFETCH(QString, kind);
    // Both possible targets are made for each row, so only the link itself differs between the two
    // runs.
    QVERIFY(writeFile(m_dir + "/report.txt", "12345"));
    QVERIFY(writeFile(m_dir + "/sub/inside", "1"));
    QVERIFY(QFile::link(target, m_dir + "/shortcut"));
    auto window = startWindow(m_root->work(), {m_dir});
    QVERIFY(goTo(window.get(), "shortcut"));
    const Notice notice = readDetails(window.get());
    QVERIFY(notice.shown);
    QCOMPARE(lineOf(notice, "[FT_DETAIL_KIND]"), kind);
    QCOMPARE(lineOf(notice, "[FT_DETAIL_TARGET]"), target);
    // What it points to is described.
    if (target == "sub")
        QCOMPARE(lineOf(notice, "[FT_DETAIL_ENTRIES]"), QString("1"));
    else
        QCOMPARE(lineOf(notice, "[FT_DETAIL_SIZE]"), QLocale(QLocale::English).formattedDataSize(5, 1, QLocale::DataSizeTraditionalFormat));
}

void TestDetails::vanishedEntry()
{
    QVERIFY(writeFile(m_dir + "/gone.txt", "x"));
    auto window = startWindow(m_root->work(), {m_dir});
    QVERIFY(goTo(window.get(), "gone.txt"));
    // Removed only after the window has listed it and the cursor is on it: the row is still there,
    // but the file behind it is not.
    QVERIFY(QFile::remove(m_dir + "/gone.txt"));
    Notice notice;
    // Unlike readDetails, this waits for no count and accepts another kind of popup. In that case
    // lines stays empty and the last comparison fails, but the popup is still closed.
    ModalAnswer answer([&notice](ZPopup *popup) {
        notice.title = popup->title();
        if (auto *text = qobject_cast<HandsetTextPopup *>(popup))
            notice.lines = text->text().split('\n');
        pressKey(popup, Qt::Key_F1);
    });
    chooseDetails(window.get());
    QVERIFY(answer.wasAnswered());
    QCOMPARE(notice.title, QString("[FT_DETAILS]"));
    // The one line is the message key followed by the name; no size, kind or other detail may come
    // with it.
    QCOMPARE(notice.lines, QStringList{"[FT_ENTRY_GONE]gone.txt"});
}

void TestDetails::upRowShowsNothing()
{
    auto window = startWindow(m_root->work(), {m_dir});
    QVERIFY(goTo(window.get(), ".."));
    // Compared as a difference, so popups counted before this point don't matter.
    const int before = unansweredPopups();
    chooseDetails(window.get());
    // Lets work that was posted by the menu choice run first; otherwise a notice that opens a
    // little later would be missed by the checks below.
    QVERIFY(processPosted());
    QCOMPARE(ZPopup::activeModal(), nullptr);
    QCOMPARE(unansweredPopups(), before);
    QCOMPARE(window->currentFolder(), m_dir);
}

FM_TEST_MAIN(TestDetails)
#include "tst_details.moc"
