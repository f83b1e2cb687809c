// A paste replaces what it names and nothing else: a link in the destination
// is replaced as a link and its target (anywhere on the device) stays as it
// was, the question names what gets replaced, and a copy or move that fails
// takes away what it had half made. Each case compares the whole handset
// root before and after.
#include "fileops_fixture.h"
#include "pastecases.h"

#include "tmpfsmount.h"
#include "treesnapshot.h"

#include <memory>
#include <sys/statvfs.h>

using namespace FileOps;
using namespace TestSupport;

class TestPasteSafety : public QObject, protected Fixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void linkInDestination_data();
    void linkInDestination();
    void declinedReplacementChangesNothing();
    void failedPaste_data();
    void failedPaste();

private:
    // Marks the entries (one, or several checked) for copy or move, walks to
    // the destination and pastes, answering the question with answer.
    void paste(const QStringList &names, bool moving, bool checked, const QString &destination,
               ModalAnswer &answer);
    Snapshot rootState() const { return snapshot(m_root->path(), {"tmp/exec_log.txt"}); }

    QString m_src;
    QString m_dst;
    QString m_outside;
};

void TestPasteSafety::init()
{
    if (!makeRoot())
        return;
    m_src = m_root->work() + "/src";
    m_dst = m_root->work() + "/dst";
    // Outside the folders the user works in: what a destination link points to.
    m_outside = m_root->path() + "/outside";
    QVERIFY(FmTest::makeTree(m_src, {"f:victim", "f:plain", "d:vdir/inner", "f:vdir/inner/leaf", "f:vdir/top"}));
    QVERIFY(FmTest::makeTree(m_outside, {"f:secret", "d:odir", "f:odir/kept"}));
    QVERIFY(QDir().mkpath(m_dst));
    openWindow(m_root->work());
}

void TestPasteSafety::cleanup()
{
    closeAll();
}

void TestPasteSafety::paste(const QStringList &names, bool moving, bool checked, const QString &destination,
                            ModalAnswer &answer)
{
    fileDialog *w = m_window.get();
    QVERIFY(walkTo(w, m_src));
    if (checked) {
        QVERIFY(chooseMenu(w, {"FT_MULTI_SEL"}));
        QVERIFY(checkRows(w, names));
    } else {
        QVERIFY(goToRow(w, names.value(0)));
    }
    QVERIFY(chooseMenu(w, {"FT_MANAGE", moving ? "FT_MOVE" : "FT_COPY"}));
    QVERIFY(walkTo(w, destination));
    QVERIFY(chooseMenu(w, {moving ? "FT_MOVE_HERE" : "FT_COPY_HERE"}));
    QVERIFY(answer.wasAnswered());
}

void TestPasteSafety::linkInDestination_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("links");  // "name=target" made in the destination
    QTest::addColumn<bool>("checked");
    FileOps::addMovingColumn();

    const QString secret = "../../outside/secret";
    const QString odir = "../../outside/odir";
    FileOps::addPasteRows("file-over-link-to-file", QStringList{"victim"}, QStringList{"victim=" + secret}, false);
    FileOps::addPasteRows("file-over-link-to-folder", QStringList{"victim"}, QStringList{"victim=" + odir}, false);
    FileOps::addPasteRows("file-over-dangling-link", QStringList{"victim"}, QStringList{"victim=../../outside/none"},
                          false);
    FileOps::addPasteRows("folder-over-link-to-folder", QStringList{"vdir"}, QStringList{"vdir=" + odir}, false);
    FileOps::addPasteRows("checked-over-links", QStringList{"victim", "vdir", "plain"},
                          QStringList{"vdir=" + odir, "victim=" + secret}, true);
}

void TestPasteSafety::linkInDestination()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, links);
    QFETCH(bool, moving);
    QFETCH(bool, checked);

    QStringList replaced;
    for (const QString &link : links) {
        QVERIFY(FmTest::makeTree(m_dst, {"l:" + link}));
        replaced << link.section('=', 0, 0);
    }
    Snapshot expected = rootState();
    for (const QString &name : names) {
        removeEntry(expected, "work/dst/" + name);
        if (moving)
            moveEntry(expected, "work/src/" + name, "work/dst/" + name);
        else
            copyEntry(expected, "work/src/" + name, "work/dst/" + name);
    }

    DocumentCatcher documents;
    ModalAnswer yes(pressLeft());
    paste(names, moving, checked, m_dst, yes);
    // The question names exactly the names taken in the destination, in the
    // order of the listing (folders first).
    QVERIFY2(yes.seenText().endsWith("\nFT_CONFIRM_REPLACE" + replaced.join(", ")), qPrintable(yes.seenText()));

    const Snapshot after = rootState();
    QVERIFY2(after == expected, qPrintable(describeDifference(after, expected)));
    QVERIFY2(documents.opened.isEmpty(), readFile(deathDlg::execLogPath()).constData());
    QCOMPARE(m_window->mode(), int(fileDialog::ModeBrowse));
}

// No changes nothing, links and merges included; a question without
// replacements says nothing about them.
void TestPasteSafety::declinedReplacementChangesNothing()
{
    QVERIFY(FmTest::makeTree(m_dst, {"l:victim=../../outside/secret", "d:vdir", "f:vdir/own"}));
    const Snapshot before = rootState();
    ModalAnswer no(pressRight());
    paste({"victim", "vdir", "plain"}, false, true, m_dst, no);
    QCOMPARE(no.seenText(), "FT_CONFIRM_COPY_MULTI" + m_src + " -> " + m_dst + " ?\nFT_CONFIRM_REPLACE" + "vdir, victim");
    const Snapshot after = rootState();
    QVERIFY2(after == before, qPrintable(describeDifference(after, before)));

    ModalAnswer yes(pressLeft());
    paste({"plain"}, false, false, m_dst, yes);
    QCOMPARE(yes.seenText(), "FT_CONFIRM_COPY" + m_src + "/plain -> " + m_dst + " ?");
    QCOMPARE(readFile(m_dst + "/plain"), QByteArray("plain"));
}

void TestPasteSafety::failedPaste_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("moving");
    QTest::addColumn<QByteArrayList>("logLines");  // each followed by the entry's path in the destination

    const QByteArrayList removed{"FT_LOG_REMOVED"};
    const QByteArrayList removedAndKept{"FT_LOG_REMOVED", "FT_LOG_KEPT"};
    QTest::newRow("copy-new-folder-onto-full-medium") << "new" << false << removed;
    QTest::newRow("move-new-folder-onto-full-medium") << "new" << true << removed;
    QTest::newRow("copy-file-onto-full-medium") << "file" << false << removed;
    QTest::newRow("copy-over-file-onto-full-medium") << "replace" << false << removedAndKept;
    QTest::newRow("move-over-file-onto-full-medium") << "replace" << true << removedAndKept;
    QTest::newRow("copy-merge-onto-full-medium") << "merge" << false << removedAndKept;
    QTest::newRow("move-merge-onto-full-medium") << "merge" << true << removedAndKept;
    QTest::newRow("copy-over-link-onto-full-medium") << "link" << false << removedAndKept;
    QTest::newRow("move-over-link-onto-full-medium") << "link" << true << removedAndKept;
}

void TestPasteSafety::failedPaste()
{
    QFETCH(QString, kind);
    QFETCH(bool, moving);
    QFETCH(QByteArrayList, logLines);

    // A folder too big for the small medium, and a file that fills what is left.
    QVERIFY(FmTest::makeTree(m_src, {"d:big/sub"}));
    for (int i = 0; i < 4; ++i)
        QVERIFY(writeFile(m_src + QString("/big/sub/part%1").arg(i), QByteArray(30000, char('a' + i))));
    QVERIFY(writeFile(m_src + "/bigfile", QByteArray(100000, 'b')));

    // The medium has room when the paste is checked, and fills up while its
    // question is open: the check is a help, the failure must still be safe.
    // (A folder pasted into itself is refused before the question: tst_pastechecks.)
    const QString name = kind == "file" || kind == "replace" ? "bigfile" : "big";
    const QString destination = m_root->work() + "/card";
    QVERIFY(QDir().mkpath(destination));
    TmpfsMount medium(destination, "size=256k");
    if (!medium.isMounted())
        QSKIP(qPrintable("no small tmpfs: " + medium.error()));
    // Old entries under the name, each to be kept byte for byte: a file,
    // a folder with one of the names the merge brings and one of its own,
    // a link to a folder outside.
    if (kind == "replace")
        QVERIFY(writeFile(destination + "/bigfile", "the old bigfile\n"));
    if (kind == "merge") {
        QVERIFY(FmTest::makeTree(destination, {"d:big/sub", "f:big/own"}));
        QVERIFY(writeFile(destination + "/big/sub/part1", "the old part1\n"));
    }
    if (kind == "link")
        QVERIFY(FmTest::makeTree(destination, {"l:big=" + m_outside + "/odir"}));
    const Snapshot before = rootState();

    DocumentCatcher documents;
    const QString filler = destination + "/filler";
    bool filled = false;
    ModalAnswer yes([&](ZPopup *question) {
        filled = fillLeaving(filler, 40 * 1024);
        pressLeft()(question);
    });
    paste({name}, moving, false, destination, yes);
    QVERIFY(filled);
    QVERIFY(QFile::remove(filler));

    // Everything is as before: the source whole, the destination without a
    // half copy under any name, every old entry as it was.
    const Snapshot after = rootState();
    QVERIFY2(after == before, qPrintable(describeDifference(after, before)));

    QCOMPARE(documents.opened, QStringList{deathDlg::execLogPath()});
    const QByteArray log = readFile(deathDlg::execLogPath());
    const QByteArray entry = QFile::encodeName(destination + "/" + name);
    for (const QByteArray &line : logLines)
        QVERIFY2(log.contains(line + entry + "\n"), log.constData());
    QVERIFY2(!log.contains("FT_LOG_REPLACED"), log.constData());
    QCOMPARE(m_window->mode(), int(fileDialog::ModeBrowse));
}

FM_TEST_MAIN(TestPasteSafety)
#include "tst_pastesafety.moc"
