// The media picker walked with the keys: what each folder lists and in which
// order, entering folders and going back up (never above the folder it was
// given), picking a file with either key, cancelling, and a media folder that
// is not there.

#include "stuff_insert_dialog.h"

#include "testsupport.h"
#include "zlistbox.h"
#include "zlistboxitem.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

using namespace TestSupport;

namespace {

// Each test builds a fresh handset root on disk, opens the picker on the media folder and drives
// it from a ModalAnswer callback, because exec() does not return until the picker closes. What the
// picker shows is copied into locals inside the callback and compared once exec() is back. One
// folder has two spellings here: Media is the path the picker is given and shows, m_media is the
// real folder under the root, and getFileName() answers with the real one.
const QString Media = QStringLiteral("/ezxlocal/download/mystuff");

// Makes the parent folders first, since opening a file for writing does not create them:
// section(0, -2) drops the last part, so "a/b/c.txt" gives "a/b". True only when the one byte was
// written.
bool touch(const QString &path)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// Row texts from top to bottom, so one comparison checks both content and order.
QStringList rowsOf(STUFF_INSERT_Dialog *picker)
{
    QStringList rows;
    ZListBox *list = picker->fileList();
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->getSubItemText(1, 0);
    return rows;
}

}

class TestStuffInsert : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void walking_data();
    void walking();
    void goingUpReturnsToTheFolderLeft();
    void missingMediaFolder();

private:
    std::unique_ptr<HandsetRoot> m_root;
    // Real path of Media under m_root; it changes with every new root, so it is set only in
    // init().
    QString m_media;
};

void TestStuffInsert::init()
{
    m_root = std::make_unique<HandsetRoot>();
    QVERIFY(m_root->isValid());
    m_media = m_root->platformPath(Media);
    // Created in an order unlike the expected one and in mixed case: sorted by character code,
    // "Link" would come before "b folder". The two names with a leading dot appear in no expected
    // listing.
    for (const char *file : {"zeta.txt", "Alpha.png", "beta.PNG", ".hidden.txt", "A folder/deep/x.txt",
                             "A folder/deep/Y.txt", "b folder/note.txt", ".hidden dir/secret.txt"})
        QVERIFY(touch(m_media + QLatin1Char('/') + QLatin1String(file)));
    QDir().mkpath(m_media + QStringLiteral("/empty"));
    // The target is relative, so it resolves next to the link, to the "A folder" of this same
    // root.
    QVERIFY(QFile::link(QStringLiteral("A folder"), m_media + QStringLiteral("/Link")));
}

void TestStuffInsert::cleanup()
{
    // Without the reset the old root would live until init() assigns the next one, which is
    // constructed before the old one is destroyed.
    m_root.reset();
}

void TestStuffInsert::walking_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("folder");   // shown after the keys
    QTest::addColumn<QStringList>("rows"); // shown after the keys
    QTest::addColumn<QString>("picked");   // relative to the media folder; empty: still open

    // Rows 0 to 3 are folders, the link among them, and rows 4 to 6 are files. No row is current
    // at first, so the first Down lands on row 0 and the first Up on row 6.
    const QStringList top = {"A folder", "b folder", "empty", "Link", "Alpha.png", "beta.PNG", "zeta.txt"};
    const int Down = Qt::Key_Down, Up = Qt::Key_Up, Select = Qt::Key_Select, Left = Qt::Key_F1;
    QTest::newRow("top-folders-then-files") << QList<int>{} << Media << top << QString();
    QTest::newRow("no-current-row-left-key-does-nothing") << QList<int>{Left} << Media << top << QString();
    QTest::newRow("pick-at-top-with-select") << QList<int>{Down, Down, Down, Down, Down, Select} << Media << top
                                             << QStringLiteral("Alpha.png");
    QTest::newRow("pick-last-with-up-and-left") << QList<int>{Up, Left} << Media << top << QStringLiteral("zeta.txt");
    QTest::newRow("enter-a-folder") << QList<int>{Down, Select} << Media + QStringLiteral("/A folder")
                                    << QStringList{"..", "deep"} << QString();
    QTest::newRow("enter-with-left-key") << QList<int>{Down, Down, Left} << Media + QStringLiteral("/b folder")
                                         << QStringList{"..", "note.txt"} << QString();
    // Counting starts over in each folder: after entering "A folder" the first Down is on ".." and
    // the second on "deep".
    QTest::newRow("two-levels-down") << QList<int>{Down, Select, Down, Down, Select}
                                     << Media + QStringLiteral("/A folder/deep") << QStringList{"..", "x.txt", "Y.txt"}
                                     << QString();
    QTest::newRow("pick-two-levels-down") << QList<int>{Down, Select, Down, Down, Select, Up, Select}
                                          << Media + QStringLiteral("/A folder/deep")
                                          << QStringList{"..", "x.txt", "Y.txt"} << QStringLiteral("A folder/deep/Y.txt");
    QTest::newRow("empty-folder") << QList<int>{Down, Down, Down, Select} << Media + QStringLiteral("/empty")
                                  << QStringList{".."} << QString();
    // Back at the top the list holds no "..", so there is no row that leads higher.
    QTest::newRow("up-and-no-further") << QList<int>{Down, Select, Down, Select} << Media << top << QString();
    // Going up from "deep" leaves it current at row 1, the last row, so the next Down wraps round
    // to ".." and Select returns to the top.
    QTest::newRow("through-a-link-and-back")
        << QList<int>{Down, Down, Down, Down, Select, Down, Down, Select, Down, Select, Down, Select} << Media << top
        << QString();
    // Four Ups from no current row pass 6, 5, 4 and stop on 3, the link. The picked path keeps the
    // name Link instead of the folder it points to.
    QTest::newRow("pick-through-a-link") << QList<int>{Up, Up, Up, Up, Select, Up, Select, Down, Down, Select}
                                         << Media + QStringLiteral("/Link/deep")
                                         << QStringList{"..", "x.txt", "Y.txt"} << QStringLiteral("Link/deep/x.txt");
}

void TestStuffInsert::walking()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, folder);
    QFETCH(QStringList, rows);
    QFETCH(QString, picked);

    auto *picker = new STUFF_INSERT_Dialog(4, QStringList(), Media, QStringLiteral("Vorlaine"), nullptr, false,
                                           nullptr, true, 0);
    QString seenFolder;
    QStringList seenRows;
    bool stillOpen = false;
    // Has to exist before exec() is called, because nothing after that call runs while the picker
    // is open.
    ModalAnswer answer([&](ZPopup *popup) {
        QCOMPARE(popup, picker);
        for (int key : keys)
            pressKey(popup, Qt::Key(key));
        seenFolder = picker->currentFolder();
        seenRows = rowsOf(picker);
        // A pick has already closed the picker here. Otherwise F2 must be sent, or exec() would go
        // on waiting.
        stillOpen = picker->isInExec() && picker->isVisible();
        if (stillOpen)
            pressKey(popup, Qt::Key_F2);
    });
    const int result = picker->exec();
    QVERIFY(answer.wasAnswered());
    QCOMPARE(seenFolder, folder);
    QCOMPARE(picker->instructText(), folder);
    QCOMPARE(seenRows, rows);
    if (picked.isEmpty()) {
        QVERIFY(stillOpen);
        QCOMPARE(result, 0);
        QVERIFY(picker->getFileName().isEmpty());
    } else {
        QVERIFY(!stillOpen);
        QCOMPARE(result, 1);
        // The real path on this handset, under its root.
        QCOMPARE(picker->getFileName(), m_media + QLatin1Char('/') + picked);
        QVERIFY(QFile::exists(picker->getFileName()));
    }
    delete picker;
}

void TestStuffInsert::goingUpReturnsToTheFolderLeft()
{
    // The trailing slash must not show up as a doubled one in the picked path.
    STUFF_INSERT_Dialog picker(4, QStringList(), Media + QLatin1Char('/'), QStringLiteral("Vorlaine"));
    // Neither a row index nor -1, so a callback that never got this far cannot pass for a result.
    int currentAfterUp = -2;
    ModalAnswer answer([&](ZPopup *popup) {
        // Row 1 is "b folder"; inside it one Down reaches ".." and Select goes back up.
        for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Select, Qt::Key_Down, Qt::Key_Select})
            pressKey(popup, Qt::Key(key));
        currentAfterUp = picker.fileList()->currentItem();
        // Select now enters "b folder" again: the row left is the current one.
        pressKey(popup, Qt::Key_Select);
        pressKey(popup, Qt::Key_Down);
        pressKey(popup, Qt::Key_Down);
        pressKey(popup, Qt::Key_Select);
    });
    QCOMPARE(picker.exec(), 1);
    QVERIFY(answer.wasAnswered());
    QCOMPARE(currentAfterUp, 1);
    QCOMPARE(picker.getFileName(), m_media + QStringLiteral("/b folder/note.txt"));
}

void TestStuffInsert::missingMediaFolder()
{
    // init() has just built the folder, so this case takes it away again before the picker opens.
    QVERIFY(QDir(m_media).removeRecursively());
    STUFF_INSERT_Dialog picker(4, QStringList(), Media, QStringLiteral("Vorlaine"));
    QString instruction;
    int rows = -1;
    ModalAnswer answer([&](ZPopup *popup) {
        // There is no row to move to or choose, so these three keys must leave the picker open for
        // F2.
        pressKey(popup, Qt::Key_Down);
        pressKey(popup, Qt::Key_Select);
        pressKey(popup, Qt::Key_F1);
        instruction = picker.instructText();
        rows = picker.fileList()->count();
        pressKey(popup, Qt::Key_F2);
    });
    QCOMPARE(picker.exec(), 0);
    QVERIFY(answer.wasAnswered());
    QCOMPARE(rows, 0);
    QCOMPARE(instruction, QStringLiteral("No such folder: ") + Media);
    QVERIFY(picker.getFileName().isEmpty());
    // Looking for the folder must not create it.
    QVERIFY(!QFileInfo::exists(m_media));
}

QTEST_MAIN(TestStuffInsert)
#include "tst_stuffinsert.moc"
