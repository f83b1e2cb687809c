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
    QVERIFY(chooseMenu(m_window.get(), {"FT_CANCEL_COPY"}));
    paste({"plain"}, false, false, m_dst, yes);
    QCOMPARE(yes.seenText(), "FT_CONFIRM_COPY" + m_src + "/plain -> " + m_dst + " ?");
    QCOMPARE(readFile(m_dst + "/plain"), QByteArray("plain"));
}

void TestPasteSafety::failedPaste_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("moving");
    QTest::addColumn<QByteArray>("logLine");

    QTest::newRow("copy-new-folder-onto-full-medium") << "new" << false << QByteArray("FT_LOG_REMOVED");
    QTest::newRow("move-new-folder-onto-full-medium") << "new" << true << QByteArray("FT_LOG_REMOVED");
    QTest::newRow("copy-file-onto-full-medium") << "file" << false << QByteArray("FT_LOG_REMOVED");
    QTest::newRow("copy-merge-onto-full-medium") << "merge" << false << QByteArray("FT_LOG_INCOMPLETE");
    QTest::newRow("copy-over-link-onto-full-medium") << "link" << false << QByteArray("FT_LOG_RESTORED");
    QTest::newRow("move-over-link-onto-full-medium") << "link" << true << QByteArray("FT_LOG_RESTORED");
    QTest::newRow("copy-folder-into-itself") << "itself" << false << QByteArray("FT_LOG_REMOVED");
}

void TestPasteSafety::failedPaste()
{
    QFETCH(QString, kind);
    QFETCH(bool, moving);
    QFETCH(QByteArray, logLine);

    // A folder too big for the small medium, and a file that fills what is left.
    QVERIFY(FmTest::makeTree(m_src, {"d:big/sub"}));
    for (int i = 0; i < 4; ++i)
        QVERIFY(writeFile(m_src + QString("/big/sub/part%1").arg(i), QByteArray(30000, char('a' + i))));
    QVERIFY(writeFile(m_src + "/bigfile", QByteArray(100000, 'b')));

    std::unique_ptr<TmpfsMount> medium;
    QString destination = m_dst;
    QString name = kind == "file" ? "bigfile" : "big";
    if (kind == "itself") {
        name = "vdir";
        destination = m_src + "/vdir/inner";
    } else {
        destination = m_root->work() + "/card";
        QVERIFY(QDir().mkpath(destination));
        medium = std::make_unique<TmpfsMount>(destination, "size=64k");
        if (!medium->isMounted())
            QSKIP(qPrintable("no small tmpfs: " + medium->error()));
        if (kind == "merge")
            QVERIFY(FmTest::makeTree(destination, {"d:big/sub", "f:big/own"}));
        if (kind == "link")
            QVERIFY(FmTest::makeTree(destination, {"l:big=" + m_outside + "/odir"}));
    }
    const Snapshot before = rootState();
    const QString destRel = QDir(m_root->path()).relativeFilePath(destination);

    DocumentCatcher documents;
    ModalAnswer yes(pressLeft());
    paste({name}, moving, false, destination, yes);

    // Everything is as before: the source whole, the destination without a
    // half copy, the link back in place and the merged folder's own entries kept.
    Snapshot after = rootState();
    if (kind == "merge") {
        // What did arrive of the merge stays; only its incomplete entries are named.
        for (const QString &key : after.keys())
            if (key.startsWith(destRel + "/big/sub/") && !before.contains(key))
                after.remove(key);
    }
    QVERIFY2(after == before, qPrintable(describeDifference(after, before)));

    QCOMPARE(documents.opened, QStringList{deathDlg::execLogPath()});
    const QByteArray log = readFile(deathDlg::execLogPath());
    const QByteArray entry = QFile::encodeName(destination + "/" + name);
    if (kind == "merge") {
        // Which parts fit before the medium filled depends on the order cp
        // reads the folder in: each part that did not arrive whole is named,
        // and no part that did.
        int incomplete = 0;
        for (int i = 0; i < 4; ++i) {
            const QString part = QString("/sub/part%1").arg(i);
            const bool whole = readFile(destination + "/" + name + part) == QByteArray(30000, char('a' + i));
            const bool named = log.contains(logLine + entry + QFile::encodeName(part) + "\n");
            QVERIFY2(named == !whole, qPrintable(part + (whole ? " is whole but named" : " is not whole and not named")
                                                 + "\n" + QString::fromUtf8(log)));
            incomplete += whole ? 0 : 1;
        }
        QVERIFY2(incomplete > 0, log.constData());
        QVERIFY2(!log.contains(logLine + entry + "/own"), log.constData());
    } else {
        QVERIFY2(log.contains(logLine + entry + "\n"), log.constData());
    }
    QCOMPARE(m_window->mode(), int(fileDialog::ModeBrowse));
}

FM_TEST_MAIN(TestPasteSafety)
#include "tst_pastesafety.moc"
