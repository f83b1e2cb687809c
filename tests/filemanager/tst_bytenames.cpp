// Names that are not UTF-8 (Latin-1 bytes from a camera or an old card), of
// 255 bytes, and with newlines: every one is listed, shown readably, and each
// operation acts on exactly the entry the user chose, one entry or checked,
// as whole trees before and after tell.
#include "fileops_fixture.h"

#include "filenamebytes.h"
#include "treesnapshot.h"

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileOps;
using namespace TestSupport;

namespace {

// 255 bytes, the longest name a folder entry holds, ending in a Latin-1 byte.
const QByteArray LongName = QByteArray(254, 'n') + "\xe9";

// Qt can't name these entries, so neither can it remove them.
void removeTree(const QByteArray &path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        ::chmod(path.constData(), 0700);
        for (const QByteArray &name : entryNames(path))
            removeTree(path + '/' + name);
        ::rmdir(path.constData());
    } else {
        ::unlink(path.constData());
    }
}

bool makeFile(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && written;
}

// Moves to the row that shows `shown`, as the user does with Down.
bool goToShownRow(fileDialog *w, const QString &shown)
{
    const int index = FmTest::rowTexts(w).indexOf(shown);
    if (index < 0)
        return false;
    for (int i = 0; i <= w->listBox()->count() && w->listBox()->currentItem() != index; ++i)
        pressKey(w, Qt::Key_Down);
    return w->listBox()->currentItem() == index;
}

}

class TestByteNames : public QObject, protected Fixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listedReadably();
    void operations_data();
    void operations();
    void openHandsOverExactBytes();

private:
    QString m_box;
    QByteArray m_src;
};

void TestByteNames::init()
{
    if (!makeRoot())
        return;
    m_box = m_root->work() + "/box";
    QVERIFY(QDir().mkpath(m_box + "/dst"));
    QVERIFY(writeFile(m_root->work() + "/outside.txt", "stays"));
    // The source folder holds only names that are not UTF-8, two of which
    // differ in one byte alone.
    m_src = QFile::encodeName(m_box) + "/src\xa7";
    QCOMPARE(::mkdir(m_src.constData(), 0755), 0);
    QVERIFY(makeFile(m_src + "/caf\xe9.jpg", "e-acute"));
    QVERIFY(makeFile(m_src + "/caf\xe8.jpg", "e-grave"));
    QVERIFY(makeFile(m_src + '/' + LongName, "long"));
    QVERIFY(makeFile(m_src + "/new\nline\xfc", "newline"));
    QCOMPARE(::mkdir((m_src + "/\xff\xfe dir").constData(), 0755), 0);
    QVERIFY(makeFile(m_src + "/\xff\xfe dir/inner\x80", "inner"));
    if (!openWindow(m_box))
        return;
    QVERIFY(goToShownRow(m_window.get(), "src\\xA7"));
    pressKey(m_window.get(), Qt::Key_Return);
    QCOMPARE(Handset::encodeFileName(m_window->currentFolder()), m_src);
}

void TestByteNames::cleanup()
{
    m_window.reset();
    removeTree(QFile::encodeName(m_box));
    closeAll();
}

// The folder doesn't look empty: every entry shows, its stray bytes and control
// characters as escapes, in the listing's order; the line under the title
// shows the folder the same way.
void TestByteNames::listedReadably()
{
    QCOMPARE(FmTest::rowTexts(m_window.get()),
             (QStringList{"..", "\\xFF\\xFE dir", "caf\\xE8.jpg", "caf\\xE9.jpg", "new\\x0Aline\\xFC",
                          QString(254, 'n') + "\\xE9"}));
    QCOMPARE(m_window->instructText(), m_box + "/src\\xA7");
    // Each row names its entry's exact bytes.
    QVERIFY(goToShownRow(m_window.get(), "caf\\xE9.jpg"));
    QCOMPARE(Handset::encodeFileName(m_window->currentName()), QByteArray("caf\xe9.jpg"));
    QVERIFY(goToShownRow(m_window.get(), QString(254, 'n') + "\\xE9"));
    QCOMPARE(Handset::encodeFileName(m_window->currentName()), LongName);
}

void TestByteNames::operations_data()
{
    QTest::addColumn<QString>("op");            // copy, move, delete, rename; "-checked" for a selection
    QTest::addColumn<QStringList>("rows");      // as the rows show them
    QTest::addColumn<QStringList>("keys");      // the same entries as snapshot keys under src\xA7
    QTest::addColumn<QString>("seen");          // a text the confirmation or prompt must show

    const QString longShown = QString(254, 'n') + "\\xE9";
    QTest::newRow("copy-one") << "copy" << QStringList{"caf\\xE9.jpg"} << QStringList{"caf\\xE9.jpg"}
                              << "src\\xA7/caf\\xE9.jpg -> ";
    QTest::newRow("copy-folder") << "copy" << QStringList{"\\xFF\\xFE dir"} << QStringList{"\\xFF\\xFE dir"}
                                 << "\\xFF\\xFE dir";
    QTest::newRow("move-long-name") << "move" << QStringList{longShown} << QStringList{QString(254, 'n') + "\\xE9"}
                                    << longShown;
    QTest::newRow("move-newline") << "move" << QStringList{"new\\x0Aline\\xFC"} << QStringList{"new\nline\\xFC"}
                                  << "new\\x0Aline\\xFC";
    QTest::newRow("delete-one") << "delete" << QStringList{"caf\\xE8.jpg"} << QStringList{"caf\\xE8.jpg"}
                                << "caf\\xE8.jpg ?";
    QTest::newRow("delete-folder") << "delete" << QStringList{"\\xFF\\xFE dir"} << QStringList{"\\xFF\\xFE dir"}
                                   << "\\xFF\\xFE dir ?";
    QTest::newRow("rename-one") << "rename" << QStringList{"caf\\xE9.jpg"} << QStringList{"caf\\xE9.jpg"}
                                << "FT_CUR_NAMEcaf\\xE9.jpg";
    QTest::newRow("copy-checked") << "copy-checked" << QStringList{"caf\\xE9.jpg", "\\xFF\\xFE dir"}
                                  << QStringList{"caf\\xE9.jpg", "\\xFF\\xFE dir"} << "src\\xA7 -> ";
    QTest::newRow("move-checked") << "move-checked" << QStringList{"caf\\xE8.jpg", longShown, "new\\x0Aline\\xFC"}
                                  << QStringList{"caf\\xE8.jpg", QString(254, 'n') + "\\xE9", "new\nline\\xFC"}
                                  << "src\\xA7 -> ";
    QTest::newRow("delete-checked") << "delete-checked" << QStringList{"caf\\xE9.jpg", "\\xFF\\xFE dir"}
                                    << QStringList{"caf\\xE9.jpg", "\\xFF\\xFE dir"}
                                    << "FT_CONFIRM_DELETE_MULTI \\xFF\\xFE dir/, caf\\xE9.jpg";
}

void TestByteNames::operations()
{
    QFETCH(QString, op);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, keys);
    QFETCH(QString, seen);
    fileDialog *w = m_window.get();
    const QString work = m_root->work();
    const Snapshot before = snapshot(work);
    QVERIFY(before.contains("box/src\\xA7/caf\\xE9.jpg"));
    QVERIFY(before.contains("box/src\\xA7/\\xFF\\xFE dir/inner\\x80"));
    Snapshot expected = before;

    if (op.endsWith("-checked")) {
        QVERIFY(chooseMenu(w, {"FT_MULTI_SEL"}));
        for (const QString &row : rows) {
            QVERIFY2(goToShownRow(w, row), qPrintable(row));
            pressKey(w, Qt::Key_Return);
        }
    } else {
        QVERIFY(goToShownRow(w, rows.first()));
    }

    ModalAnswer answer([op](ZPopup *popup) {
        if (op == "rename")
            typeText(popup, "renamed.jpg");
        pressKey(popup, Qt::Key_F1);
    });
    if (op.startsWith("delete")) {
        QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_DELETE"}));
        for (const QString &key : keys)
            removeEntry(expected, "box/src\\xA7/" + key);
    } else if (op == "rename") {
        QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_RENAME"}));
        moveEntry(expected, "box/src\\xA7/" + keys.first(), "box/src\\xA7/renamed.jpg");
    } else {
        const bool moving = op.startsWith("move");
        QVERIFY(chooseMenu(w, {"FT_MANAGE", moving ? "FT_MOVE" : "FT_COPY"}));
        QVERIFY(goToShownRow(w, ".."));
        pressKey(w, Qt::Key_Return);
        QVERIFY(enterFolder(w, "dst"));
        QVERIFY(chooseMenu(w, {moving ? "FT_MOVE_HERE" : "FT_COPY_HERE"}));
        for (const QString &key : keys) {
            if (moving)
                moveEntry(expected, "box/src\\xA7/" + key, "box/dst/" + key);
            else
                copyEntry(expected, "box/src\\xA7/" + key, "box/dst/" + key);
        }
    }
    QVERIFY(answer.wasAnswered());
    QVERIFY2(answer.seenText().contains(seen), qPrintable(answer.seenText()));
    QVERIFY(waitFor([&] { return w->mode() == fileDialog::ModeBrowse; }));
    const Snapshot after = snapshot(work);
    QVERIFY2(after == expected, qPrintable(describeDifference(after, expected)));
    QCOMPARE(unansweredPopups(), 0);
}

// Activating a file hands the desktop its exact bytes.
void TestByteNames::openHandsOverExactBytes()
{
    UrlCatcher catcher;
    QVERIFY(goToShownRow(m_window.get(), "caf\\xE9.jpg"));
    pressKey(m_window.get(), Qt::Key_Return);
    QTRY_COMPARE(catcher.urls.size(), 1);
    QCOMPARE(QByteArray::fromPercentEncoding(catcher.urls[0].toEncoded()),
             "file://" + m_src + "/caf\xe9.jpg");
}

FM_TEST_MAIN(TestByteNames)
#include "tst_bytenames.moc"
