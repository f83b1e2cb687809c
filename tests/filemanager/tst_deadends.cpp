// No dead ends: a folder that is missing, or that vanishes while it is shown,
// is the folder the user is in; the list says so, ".." and Back lead to the
// nearest folder above it that exists, and New folder, Copy here and Move here
// are refused with a notice instead of acting on another folder.
// (An unreadable folder entered as an unprivileged user: tst_listing.)
#include "fileops_fixture.h"

#include "treesnapshot.h"

#include <memory>

using namespace FileOps;
using namespace TestSupport;

class TestDeadEnds : public QObject, protected Fixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void missingStartFolder_data();
    void missingStartFolder();
    void refusedInFolderThatIsGone_data();
    void refusedInFolderThatIsGone();
    void checkedInMissingFolder();
    void backGoesUpOneLevel();

private:
    QString m_work;
};

void TestDeadEnds::init()
{
    if (!makeRoot())
        return;
    m_work = m_root->work();
    QVERIFY(FmTest::makeTree(m_work, {"f:src/a.txt", "d:v/inner/deeper", "f:v/inner/kept.txt", "f:outside.txt"}));
}

void TestDeadEnds::cleanup()
{
    closeAll();
}

void TestDeadEnds::missingStartFolder_data()
{
    QTest::addColumn<QString>("start");   // relative to the work folder
    QTest::addColumn<bool>("withBack");   // Back, else the ".." row
    QTest::addColumn<QString>("landing");

    QTest::newRow("missing-with-parent-back") << "gone/gone2" << true << "";
    QTest::newRow("missing-with-parent-dot-dot") << "gone/gone2" << false << "";
    QTest::newRow("three-levels-missing") << "v/x/y/z" << true << "v";
    QTest::newRow("only-itself-missing") << "v/inner/nothing" << false << "v/inner";
    QTest::newRow("a-file-as-folder") << "src/a.txt" << true << "src";
}

// Started in a folder that isn't there, the user is not trapped.
void TestDeadEnds::missingStartFolder()
{
    QFETCH(QString, start);
    QFETCH(bool, withBack);
    QFETCH(QString, landing);
    const QString folder = m_work + '/' + start;
    auto w = startWindow(*m_root, folder);
    QCOMPARE(w->currentFolder(), folder);
    QCOMPARE(w->instructText(), folder);
    QCOMPARE(FmTest::rowTexts(w.get()), (QStringList{"..", "FT_FOLDER_MISSING"}));

    if (withBack) {
        pressKey(w.get(), Qt::Key_F2);
    } else {
        QVERIFY(goToRow(w.get(), ".."));
        pressKey(w.get(), Qt::Key_Return);
    }
    const QString expected = landing.isEmpty() ? m_work : m_work + '/' + landing;
    QCOMPARE(w->currentFolder(), expected);
    QCOMPARE(w->instructText(), expected);
    QCOMPARE(FmTest::rowTexts(w.get()).first(), "..");
    QVERIFY(!FmTest::rowTexts(w.get()).contains("FT_FOLDER_MISSING"));
}

void TestDeadEnds::refusedInFolderThatIsGone_data()
{
    QTest::addColumn<QString>("action");   // mkdir, copy, move
    QTest::addColumn<bool>("vanishes");    // shown and then removed, else missing from the start
    for (const char *action : {"mkdir", "copy", "move"}) {
        QTest::newRow(qPrintable(QString("%1-in-vanished-folder").arg(action))) << QString(action) << true;
        QTest::newRow(qPrintable(QString("%1-in-missing-folder").arg(action))) << QString(action) << false;
    }
}

// The shown folder (and its parent) went away: the operation is refused with
// a notice, nothing anywhere changes, a pending copy or move stays pending,
// and Back leads to the nearest folder that is still there.
void TestDeadEnds::refusedInFolderThatIsGone()
{
    QFETCH(QString, action);
    QFETCH(bool, vanishes);
    auto w = startWindow(*m_root, m_work + "/src");
    const QString inner = m_work + "/v/inner";
    if (action != "mkdir") {
        QVERIFY(goToRow(w.get(), "a.txt"));
        QVERIFY(chooseMenu(w.get(), {"FT_MANAGE", action == "copy" ? "FT_COPY" : "FT_MOVE"}));
    }
    if (vanishes) {
        QVERIFY(walkTo(w.get(), inner));
        QVERIFY(QDir(m_work + "/v").removeRecursively());
    } else {
        QVERIFY(QDir(m_work + "/v").removeRecursively());
        QVERIFY(walkTo(w.get(), m_work));
        w->listDir(inner, w->mode());   // as a start folder or a stale row leads there
    }
    QCOMPARE(w->currentFolder(), inner);
    const int mode = w->mode();
    const Snapshot before = snapshot(m_work);

    PopupRecorder popups;
    StdoutCapture out;
    ModalAnswer notice(pressLeft());
    const char *entry = action == "mkdir" ? "FT_MKDIR" : action == "copy" ? "FT_COPY_HERE" : "FT_MOVE_HERE";
    QVERIFY(chooseMenu(w.get(), {entry}));
    QVERIFY(notice.wasAnswered());
    QCOMPARE(notice.seenTitle(), "FT_ERROR");
    QCOMPARE(notice.seenText(), "FT_FOLDER_UNAVAILABLE");
    QCOMPARE(out.commandCount(), 0);
    QVERIFY(popups.runners().isEmpty());
    QCOMPARE(unansweredPopups(), 0);

    const Snapshot after = snapshot(m_work);
    QVERIFY2(after == before, qPrintable(describeDifference(after, before)));
    QVERIFY(!QFileInfo::exists(m_work + "/v"));
    QCOMPARE(w->currentFolder(), inner);
    QCOMPARE(w->mode(), mode);
    if (action != "mkdir")
        QCOMPARE(w->pendingSource(), m_work + "/src/a.txt");

    pressKey(w.get(), Qt::Key_F2);
    QCOMPARE(w->currentFolder(), m_work);
}

// In a missing folder nothing can be checked but "..": deleting the checked
// rows removes nothing, least of all a name made of the notice's text.
void TestDeadEnds::checkedInMissingFolder()
{
    QVERIFY(FmTest::makeTree(m_work, {"f:v/inner/FT_FOLDER_MISSING"}));
    auto w = startWindow(*m_root, m_work + "/v/inner/gone");
    QVERIFY(chooseMenu(w.get(), {"FT_MULTI_SEL"}));
    QVERIFY(chooseMenu(w.get(), {"FT_SEL_ALL"}));
    QCOMPARE(FmTest::rowChecks(w.get()), (QList<bool>{true, false}));
    // The notice row can't be reached to check it by hand either.
    pressKey(w.get(), Qt::Key_Down);
    pressKey(w.get(), Qt::Key_Down);
    QCOMPARE(w->listBox()->currentItem(), 0);

    const Snapshot before = snapshot(m_work);
    StdoutCapture out;
    ModalAnswer yes(pressLeft());
    QVERIFY(chooseMenu(w.get(), {"FT_MANAGE", "FT_DELETE"}));
    QVERIFY(waitFor([&] { return w->mode() == fileDialog::ModeBrowse; }));
    QCOMPARE(out.commandCount(), 0);
    const Snapshot after = snapshot(m_work);
    QVERIFY2(after == before, qPrintable(describeDifference(after, before)));
}

// From a folder that is there, Back goes to its parent and no further.
void TestDeadEnds::backGoesUpOneLevel()
{
    auto w = startWindow(*m_root, m_work + "/v/inner/deeper");
    pressKey(w.get(), Qt::Key_F2);
    QCOMPARE(w->currentFolder(), m_work + "/v/inner");
    pressKey(w.get(), Qt::Key_F2);
    QCOMPARE(w->currentFolder(), m_work + "/v");
}

FM_TEST_MAIN(TestDeadEnds)
#include "tst_deadends.moc"
