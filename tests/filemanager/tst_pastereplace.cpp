// A paste onto entries that exist keeps each old one until its new version
// is whole: Cancel and a killed program leave every old entry byte for byte,
// a merge replaces a link as a link, a move between mounts takes from the
// source only what arrived, and the next start puts a killed paste right.
// Each case compares the whole handset root before and after.
#include "fileops_fixture.h"
#include "pastecases.h"

#include "backgroundremoval.h"
#include "fatcard.h"
#include "pasterecord.h"
#include "tmpfsmount.h"
#include "treesnapshot.h"

#include <QProcess>
#include <QTimer>

#include <csignal>
#include <future>
#include <memory>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileOps;
using namespace TestSupport;

namespace {

// The processes of a group that still run.
QList<int> runningInGroup(int group)
{
    QList<int> found;
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray stat = readFile("/proc/" + pid + "/stat");
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[2].toInt() == group && fields[0] != "Z")
            found << pid.toInt();
    }
    return found;
}

int groupOf(int pid)
{
    const QByteArray stat = readFile("/proc/" + QString::number(pid) + "/stat");
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 2 ? fields[2].toInt() : 0;
}

// Whether a copy is being written in the folder: under a temporary name, by
// the cp stand-in that noted its pid.
bool copyUnderWay(const QString &folder)
{
    return !QDir(folder).entryList({".fmpaste-*"}, QDir::AllEntries | QDir::Hidden | QDir::System).isEmpty();
}

// Holds the removal of old entries while it is closed: the thread stops at
// a removal handed over first, whose note it can't let go of before then.
class RemovalGate {
public:
    RemovalGate()
    {
        std::shared_future<void> opened = m_open.get_future().share();
        BackgroundRemoval::removeLater(QByteArray(), std::shared_ptr<void>(nullptr, [opened](void *) { opened.wait(); }));
    }
    ~RemovalGate() { open(); }
    void open()
    {
        if (!m_opened)
            m_open.set_value();
        m_opened = true;
    }

private:
    std::promise<void> m_open;
    bool m_opened = false;
};

// Closes *gate once a please-wait popup's command runs, looking every 20 ms.
void closeGateWhileCommandRuns(QTimer *arm, std::unique_ptr<RemovalGate> *gate)
{
    QObject::connect(arm, &QTimer::timeout, [arm, gate] {
        auto *runner = qobject_cast<deathDlg *>(ZPopup::activeModal());
        if (!*gate && runner && runner->isRunning())
            *gate = std::make_unique<RemovalGate>();
    });
    arm->start(20);
}

QStringList rowNames(fileDialog *window)
{
    QStringList names;
    for (int row = 0; row < window->listBox()->count(); ++row)
        names << window->listBox()->rowText(row, window->nameColumnIndex());
    return names;
}

// Marks the entries for copy or move, walks to the destination and pastes,
// answering the question with answer.
bool pasteWithKeys(fileDialog *w, const QString &from, const QStringList &names, bool moving, const QString &to)
{
    if (!walkTo(w, from))
        return false;
    if (names.size() > 1) {
        if (!chooseMenu(w, {"FT_MULTI_SEL"}) || !checkRows(w, names))
            return false;
    } else if (!goToRow(w, names.value(0))) {
        return false;
    }
    return chooseMenu(w, {"FT_MANAGE", moving ? "FT_MOVE" : "FT_COPY"}) && walkTo(w, to)
        && chooseMenu(w, {moving ? "FT_MOVE_HERE" : "FT_COPY_HERE"});
}

}

class TestPasteReplace : public QObject, protected Fixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cancelledReplace_data();
    void cancelledReplace();
    void fullMediumMidPaste_data();
    void fullMediumMidPaste();
    void mergeReplacesInnerLinkAsLink_data();
    void mergeReplacesInnerLinkAsLink();
    void mergeWithNothingOfItsOwn_data();
    void mergeWithNothingOfItsOwn();
    void moveOntoFolderMerges();
    void moveAcrossMountsLeavesWhatChanged();
    void killedPaste_data();
    void killedPaste();
    void killedWhileOldEntriesGo();
    void recoveryTouchesOnlyWhatANoteNames();
    void oldEntriesGoAfterThePopup_data();
    void oldEntriesGoAfterThePopup();
    void roomOfOldEntriesCountsOnceGone();
    void fatCard_data();
    void fatCard();
    void cardPulledMidMove();

private:
    // A cp ahead on PATH that does the real copy and then waits (as a slow
    // medium would before its last byte), noting its pid; before it copies
    // it runs the shell line `before`, if any.
    void slowCp(const QByteArray &before = QByteArray(), const QByteArray &after = "sleep 30");
    void prepareReplaced(const QString &kind, const QString &destination);
    // The whole root but the log and the notes of running pastes.
    Snapshot rootState() const
    {
        Snapshot shot = snapshot(m_root->path(), {"tmp/exec_log.txt", "work/pids"});
        for (const QString &key : shot.keys()) {
            if (key.startsWith("tmp/pastes/"))
                shot.remove(key);
        }
        return shot;
    }

    QString m_src;
    QString m_dst;
    QString m_outside;
    QString m_pids;
    QByteArray m_path;
};

void TestPasteReplace::init()
{
    if (!makeRoot())
        return;
    m_src = work() + "/src";
    m_dst = work() + "/dst";
    m_outside = m_root->path() + "/outside";
    m_pids = work() + "/pids";
    QVERIFY(FmTest::makeTree(m_src, {"d:tree/sub", "f:tree/sub/a", "f:tree/b", "l:tree/ln=../../../outside/secret"}));
    QVERIFY(writeFile(m_src + "/file", QByteArray(200000, 'n')));
    QVERIFY(writeFile(m_src + "/tree/sub/a", "new a\n"));
    QVERIFY(FmTest::makeTree(m_outside, {"f:secret", "d:odir", "f:odir/kept"}));
    QVERIFY(QDir().mkpath(m_dst));
    m_path = qgetenv("PATH");
    openWindow(work());
}

void TestPasteReplace::cleanup()
{
    closeAll();
    qputenv("PATH", m_path);
}

void TestPasteReplace::slowCp(const QByteArray &before, const QByteArray &after)
{
    const QString bin = work() + "/bin";
    QVERIFY(writeFile(bin + "/cp", "#!/bin/sh\necho $$ >> '" + QFile::encodeName(m_pids) + "'\n" + before
                                       + "\n/bin/cp \"$@\" || exit $?\n" + after + "\n"));
    QVERIFY(QFile::setPermissions(bin + "/cp", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("PATH", QFile::encodeName(bin) + ":" + m_path);
}

// Old entries under the names the paste brings: a file, a link to a file
// outside, a folder holding a file of the same name and one of its own.
void TestPasteReplace::prepareReplaced(const QString &kind, const QString &destination)
{
    if (kind == "file")
        QVERIFY(writeFile(destination + "/file", "the old file\n"));
    else if (kind == "link")
        QVERIFY(FmTest::makeTree(destination, {"l:file=" + m_outside + "/secret"}));
    else if (kind == "merge")
        QVERIFY(FmTest::makeTree(destination, {"d:tree/sub", "f:tree/own", "f:tree/b"}));
}

void TestPasteReplace::cancelledReplace_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("moving");
    QTest::addColumn<bool>("acrossMounts");
    for (const char *kind : {"file", "link", "merge"}) {
        QTest::addRow("copy-%s", kind) << kind << false << false;
        QTest::addRow("move-across-mounts-%s", kind) << kind << true << true;
    }
}

// Cancel once the copy is written but before its command has ended.
void TestPasteReplace::cancelledReplace()
{
    QFETCH(QString, kind);
    QFETCH(bool, moving);
    QFETCH(bool, acrossMounts);

    std::unique_ptr<TmpfsMount> medium;
    QString destination = m_dst;
    if (acrossMounts) {
        destination = work() + "/card";
        QVERIFY(QDir().mkpath(destination));
        medium = std::make_unique<TmpfsMount>(destination, "size=8m");
        if (!medium->isMounted())
            QSKIP(qPrintable("no tmpfs: " + medium->error()));
    }
    prepareReplaced(kind, destination);
    slowCp();
    const Snapshot before = rootState();

    DocumentCatcher documents;
    ModalAnswer yes(pressLeft());
    bool cancelled = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        auto *runner = qobject_cast<deathDlg *>(ZPopup::activeModal());
        if (cancelled || !runner || !runner->isRunning() || !copyUnderWay(destination))
            return;
        cancelled = true;
        pressKey(runner, Qt::Key_F2);
    });
    watch.start(20);
    QVERIFY(pasteWithKeys(m_window.get(), m_src, {kind == "merge" ? "tree" : "file"}, moving, destination));
    QVERIFY(yes.wasAnswered());
    QVERIFY(cancelled);

    const Snapshot after = rootState();
    QVERIFY2(after == before, qPrintable(describeDifference(after, before)));
    QCOMPARE(documents.opened, QStringList{deathDlg::execLogPath()});
    const QByteArray log = readFile(deathDlg::execLogPath());
    const QByteArray entry = QFile::encodeName(destination) + (kind == "merge" ? "/tree" : "/file");
    QVERIFY2(log.contains("FT_LOG_KEPT" + entry + "\n"), log.constData());
    QVERIFY2(log.contains("FT_LOG_REMOVED" + entry + "\n"), log.constData());
}

void TestPasteReplace::fullMediumMidPaste_data()
{
    QTest::addColumn<bool>("moving");
    QTest::newRow("copy") << false;
    QTest::newRow("move-across-mounts") << true;
}

// Two checked entries replace two on a small card; the second no longer
// fits. The first is wholly replaced, the second kept byte for byte, and the
// log says which.
void TestPasteReplace::fullMediumMidPaste()
{
    QFETCH(bool, moving);
    const QString card = work() + "/card";
    QVERIFY(QDir().mkpath(card));
    // Room enough when the paste is checked; the card fills while its
    // question is open.
    TmpfsMount medium(card, "size=256k");
    if (!medium.isMounted())
        QSKIP(qPrintable("no tmpfs: " + medium.error()));
    QVERIFY(writeFile(m_src + "/a-small", "the new small one\n"));
    QVERIFY(writeFile(m_src + "/b-big", QByteArray(100000, 'b')));
    QVERIFY(writeFile(card + "/a-small", "the old small one\n"));
    QVERIFY(writeFile(card + "/b-big", "the old big one\n"));
    Snapshot expected = rootState();
    removeEntry(expected, "work/card/a-small");
    if (moving)
        moveEntry(expected, "work/src/a-small", "work/card/a-small");
    else
        copyEntry(expected, "work/src/a-small", "work/card/a-small");

    DocumentCatcher documents;
    bool filled = false;
    ModalAnswer yes([&](ZPopup *question) {
        filled = fillLeaving(card + "/filler", 40 * 1024);
        pressLeft()(question);
    });
    QVERIFY(pasteWithKeys(m_window.get(), m_src, {"a-small", "b-big"}, moving, card));
    QVERIFY(yes.wasAnswered());
    QVERIFY(filled);
    QVERIFY(QFile::remove(card + "/filler"));

    const Snapshot after = rootState();
    QVERIFY2(after == expected, qPrintable(describeDifference(after, expected)));
    QCOMPARE(documents.opened, QStringList{deathDlg::execLogPath()});
    const QByteArray log = readFile(deathDlg::execLogPath());
    const QByteArray at = QFile::encodeName(card);
    QVERIFY2(log.contains("FT_LOG_REPLACED" + at + "/a-small\n"), log.constData());
    QVERIFY2(log.contains("FT_LOG_KEPT" + at + "/b-big\n"), log.constData());
    QVERIFY2(log.contains("FT_LOG_ENTRY_FAILEDb-big\n"), log.constData());
}

void TestPasteReplace::mergeReplacesInnerLinkAsLink_data()
{
    FileOps::addMovingColumn();
    FileOps::addPasteRows("");
}

// The destination's folder holds links under names the source's folder also
// has: to a file outside, and to a folder outside where a folder comes. Each
// is replaced as a link; what it points to stays as it was.
void TestPasteReplace::mergeReplacesInnerLinkAsLink()
{
    QFETCH(bool, moving);
    QVERIFY(FmTest::makeTree(m_dst, {"d:tree", "l:tree/b=../../../outside/secret", "l:tree/sub=../../../outside/odir",
                                     "f:tree/own"}));
    Snapshot expected = rootState();
    for (const char *rel : {"tree/b", "tree/sub"})
        removeEntry(expected, QString("work/dst/") + rel);
    for (const char *rel : {"tree/b", "tree/ln", "tree/sub"}) {
        if (moving)
            moveEntry(expected, QString("work/src/") + rel, QString("work/dst/") + rel);
        else
            copyEntry(expected, QString("work/src/") + rel, QString("work/dst/") + rel);
    }
    if (moving)
        expected.remove("work/src/tree/");
    else
        expected["work/dst/tree/"] = expected["work/src/tree/"];

    DocumentCatcher documents;
    ModalAnswer yes(pressLeft());
    QVERIFY(pasteWithKeys(m_window.get(), m_src, {"tree"}, moving, m_dst));
    QVERIFY(yes.seenText().endsWith("\nFT_CONFIRM_REPLACEtree"));
    const Snapshot after = rootState();
    // A merged folder takes the copied one's times; its mode is compared.
    QVERIFY2(after == expected, qPrintable(describeDifference(after, expected)));
    QVERIFY2(documents.opened.isEmpty(), readFile(deathDlg::execLogPath()).constData());
}

void TestPasteReplace::mergeWithNothingOfItsOwn_data()
{
    QTest::addColumn<QStringList>("old");
    // The source's tree: sub/, sub/a, b, and ln, a link to a file outside.
    QTest::newRow("every-entry-brought") << QStringList{"d:tree/sub", "f:tree/sub/a", "f:tree/b", "f:tree/ln"};
    QTest::newRow("fewer-entries") << QStringList{"d:tree/sub", "f:tree/b"};
    QTest::newRow("link-where-a-folder-comes") << QStringList{"l:tree/sub=../../../outside/odir", "f:tree/b"};
    QTest::newRow("own-entry-deep-inside") << QStringList{"d:tree/sub", "f:tree/sub/own", "f:tree/b"};
    QTest::newRow("folder-where-a-file-comes") << QStringList{"d:tree/sub", "d:tree/b"};
}

// Whether the old folder keeps entries of its own or not, the copy merged
// onto it ends the same: every entry it brings replaces the old one whole,
// an old link as a link, the folder takes the copy's mode and times, and
// only an old entry the copy has no name for (or a folder where a file comes)
// stays.
void TestPasteReplace::mergeWithNothingOfItsOwn()
{
    QFETCH(QStringList, old);
    QVERIFY(FmTest::makeTree(m_dst, old));
    QVERIFY(QFile::setPermissions(m_src + "/tree", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    Snapshot expected = rootState();
    const bool whole = !old.contains("d:tree/b");
    if (old.contains("l:tree/sub=../../../outside/odir"))
        removeEntry(expected, "work/dst/tree/sub");
    for (const char *rel : {"tree/sub/a", "tree/b", "tree/ln"}) {
        if (!whole && QByteArray(rel) == "tree/b")
            continue;
        removeEntry(expected, QString("work/dst/") + rel);
        copyEntry(expected, QString("work/src/") + rel, QString("work/dst/") + rel);
    }
    expected["work/dst/tree/sub/"] = expected["work/src/tree/sub/"];
    expected["work/dst/tree/"] = expected["work/src/tree/"];

    DocumentCatcher documents;
    ModalAnswer yes(pressLeft());
    QVERIFY(pasteWithKeys(m_window.get(), m_src, {"tree"}, false, m_dst));
    QVERIFY(yes.wasAnswered());
    const Snapshot after = rootState();
    QVERIFY2(after == expected, qPrintable(describeDifference(after, expected)));
    QCOMPARE(QFileInfo(m_dst + "/tree").lastModified(), QFileInfo(m_src + "/tree").lastModified());
    QCOMPARE(documents.opened.isEmpty(), whole);
}

// Within one mount: each entry is moved in, an old file under the same name
// replaced, and the source folder goes once it is empty.
void TestPasteReplace::moveOntoFolderMerges()
{
    QVERIFY(FmTest::makeTree(m_dst, {"d:tree/sub", "f:tree/own"}));
    QVERIFY(writeFile(m_dst + "/tree/sub/a", "old a\n"));
    Snapshot expected = rootState();
    for (const char *rel : {"tree/sub/a", "tree/b", "tree/ln"}) {
        removeEntry(expected, QString("work/dst/") + rel);
        moveEntry(expected, QString("work/src/") + rel, QString("work/dst/") + rel);
    }
    expected.remove("work/src/tree/sub/");
    expected.remove("work/src/tree/");

    DocumentCatcher documents;
    StdoutCapture out;
    ModalAnswer yes(pressLeft());
    QVERIFY(pasteWithKeys(m_window.get(), m_src, {"tree"}, true, m_dst));
    QCOMPARE(yes.seenText(), "FT_CONFIRM_MOVE" + m_src + "/tree -> " + m_dst + " ?\nFT_CONFIRM_REPLACEtree");
    const Snapshot after = rootState();
    QVERIFY2(after == expected, qPrintable(describeDifference(after, expected)));
    QVERIFY2(documents.opened.isEmpty(), readFile(deathDlg::execLogPath()).constData());
    // Renames in the program: no command runs for it.
    QCOMPARE(out.commandCount(), 0);
}

// While the copy of a move between mounts runs, a file is added to the
// source and another one is changed: both stay there, named in the log;
// the rest leaves the source.
void TestPasteReplace::moveAcrossMountsLeavesWhatChanged()
{
    const QString destination = work() + "/card";
    QVERIFY(QDir().mkpath(destination));
    TmpfsMount medium(destination, "size=8m");
    if (!medium.isMounted())
        QSKIP(qPrintable("no tmpfs: " + medium.error()));
    for (int i = 0; i < 50; ++i)
        QVERIFY(writeFile(m_src + QString("/tree/sub/many%1").arg(i), QByteArray::number(i)));
    const QByteArray moved = QFile::encodeName(m_src + "/tree");
    slowCp(QByteArray(), "echo added > '" + moved + "/sub/added'; echo more >> '" + moved + "/b'");

    DocumentCatcher documents;
    ModalAnswer yes(pressLeft());
    QVERIFY(pasteWithKeys(m_window.get(), m_src, {"tree"}, true, destination));

    QCOMPARE(tree(m_src + "/tree"), QStringList({"b", "sub/", "sub/added"}));
    QCOMPARE(readFile(m_src + "/tree/b"), QByteArray("tree/bmore\n"));
    QCOMPARE(readFile(destination + "/tree/b"), QByteArray("tree/b"));
    QCOMPARE(readFile(destination + "/tree/sub/many7"), QByteArray("7"));
    QVERIFY(!QFile::exists(destination + "/tree/sub/added"));
    QCOMPARE(documents.opened, QStringList{deathDlg::execLogPath()});
    const QByteArray log = readFile(deathDlg::execLogPath());
    QVERIFY2(log.contains("FT_LOG_STAYED" + moved + "/b\n"), log.constData());
    QVERIFY2(log.contains("FT_LOG_STAYED" + moved + "/sub/added\n"), log.constData());
    QVERIFY2(!log.contains("many"), log.constData());
}

void TestPasteReplace::killedPaste_data()
{
    QTest::addColumn<bool>("moving");
    QTest::newRow("copy-over-file") << false;
    QTest::newRow("move-across-mounts-over-file") << true;
}

// The file manager, as a process of its own, is killed with SIGKILL while
// its cp runs: nothing of its commands runs a second later, no rm of the
// source among them, and the next start takes the half-made copy away.
void TestPasteReplace::killedPaste()
{
    QFETCH(bool, moving);
    const QString destination = work() + "/card";
    QVERIFY(QDir().mkpath(destination));
    std::unique_ptr<TmpfsMount> medium;
    if (moving) {
        medium = std::make_unique<TmpfsMount>(destination, "size=8m");
        if (!medium->isMounted())
            QSKIP(qPrintable("no tmpfs: " + medium->error()));
    }
    prepareReplaced("file", destination);
    slowCp();
    m_window.reset();
    const Snapshot before = rootState();

    QProcess child;
    startThisProgramAgain(child, {"TST_PASTE_CHILD=" + QString(moving ? "move " : "copy ") + destination,
                                  "TST_PASTE_FOLDER=" + work(), "TST_PASTE_SOURCE=" + m_src});
    QVERIFY(waitFor([&] { return copyUnderWay(destination) || child.state() == QProcess::NotRunning; }, 20000));
    const int cp = readFile(m_pids).trimmed().toInt();
    QVERIFY2(cp > 0, child.readAllStandardOutput().constData());
    const int group = groupOf(cp);
    QVERIFY(group > 0);
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(5000));
    QVERIFY2(waitFor([&] { return runningInGroup(group).isEmpty(); }, 1000),
             qPrintable(QString("still running in group %1").arg(group)));

    // The old entry and the source are whole; the copy sits under its
    // temporary name until the next start.
    Snapshot left = rootState();
    QStringList temporary;
    for (const QString &key : left.keys()) {
        if (key.contains("/.fmpaste-"))
            temporary << key;
    }
    QCOMPARE(temporary.size(), 1);
    left.remove(temporary.first());
    QVERIFY2(left == before, qPrintable(describeDifference(left, before)));

    QVERIFY(openWindow(work()));
    const Snapshot after = rootState();
    QVERIFY2(after == before, qPrintable(describeDifference(after, before)));
    const QByteArray log = readFile(deathDlg::execLogPath());
    QVERIFY2(log.contains("FT_LOG_RECOVERED_REMOVED" + QFile::encodeName(m_root->path()) + "/"
                          + temporary.first().chopped(temporary.first().endsWith('/') ? 1 : 0).toUtf8() + "\n"),
             log.constData());
}

// Killed after its popup closed, while the old entry still waits to be
// removed: the new one keeps the name, and the next start removes the old
// one, which the paste's note still names.
void TestPasteReplace::killedWhileOldEntriesGo()
{
    prepareReplaced("file", m_dst);
    slowCp(QByteArray(), "sleep 0.3");
    m_window.reset();
    Snapshot expected = rootState();
    removeEntry(expected, "work/dst/file");
    copyEntry(expected, "work/src/file", "work/dst/file");

    QProcess child;
    startThisProgramAgain(child, {"TST_PASTE_CHILD=copy " + m_dst + " hold", "TST_PASTE_FOLDER=" + work(),
                                  "TST_PASTE_SOURCE=" + m_src});
    QVERIFY(waitFor([&] { return child.state() == QProcess::NotRunning
                                 || readFile(m_dst + "/file") == readFile(m_src + "/file"); }, 20000));
    QCOMPARE(child.state(), QProcess::Running);
    const QStringList waiting = QDir(m_dst).entryList({".fmpaste-*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
    QCOMPARE(waiting.size(), 1);
    QCOMPARE(readFile(m_dst + "/" + waiting[0]), QByteArray("the old file\n"));
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(5000));

    QVERIFY(openWindow(work()));
    const Snapshot after = rootState();
    QVERIFY2(after == expected, qPrintable(describeDifference(after, expected)));
    const QByteArray log = readFile(deathDlg::execLogPath());
    QVERIFY2(log.contains("FT_LOG_RECOVERED_REMOVED" + QFile::encodeName(m_dst + "/" + waiting[0]) + "\n"),
             log.constData());
}

// A note a running paste holds is left alone; of a note no one holds only
// the names it gives are touched, not a user's entry that merely looks alike.
void TestPasteReplace::recoveryTouchesOnlyWhatANoteNames()
{
    m_window.reset();
    auto running = std::make_unique<PasteRecord>();
    QVERIFY(running->isKept());
    const QByteArray held = running->temporaryIn(QFile::encodeName(m_dst));
    QVERIFY(writeFile(QFile::decodeName(held), "a copy under way"));

    // The note of a stopped paste, as its program left it.
    const QString notes = PasteRecord::folder();
    const QByteArray token = "00000000000000ab";
    const QByteArray stopped = QFile::encodeName(m_dst) + "/.fmpaste-" + token + "-1";
    const QByteArray aside = QFile::encodeName(m_dst) + "/.fmpaste-" + token + "-2";
    const QByteArray lookAlike = QFile::encodeName(m_dst) + "/.fmpaste-" + token + "-3";
    QVERIFY(FmTest::makeTree(QFile::decodeName(stopped), {"f:half"}));
    QVERIFY(writeFile(QFile::decodeName(aside), "the old entry"));
    QVERIFY(writeFile(QFile::decodeName(lookAlike), "a user's own file"));
    QVERIFY(writeFile(notes + "/" + token + ".paste",
                      "pid 1\ntemp " + stopped.toHex() + "\naside " + aside.toHex() + ' '
                          + (QFile::encodeName(m_dst) + "/old").toHex() + "\n"));
    Snapshot expected = rootState();
    const QString dstRel = "work/dst/";
    expected.remove(dstRel + ".fmpaste-" + token + "-1/");
    expected.remove(dstRel + ".fmpaste-" + token + "-1/half");
    expected[dstRel + "old"] = expected.take(dstRel + ".fmpaste-" + token + "-2");

    QVERIFY(openWindow(work()));
    Snapshot after = rootState();
    QVERIFY2(after == expected, qPrintable(describeDifference(after, expected)));
    const QByteArray log = readFile(deathDlg::execLogPath());
    QVERIFY2(log.contains("FT_LOG_RECOVERED_REMOVED" + stopped + "\n"), log.constData());
    QVERIFY2(log.contains("FT_LOG_RECOVERED_RESTORED" + QFile::encodeName(m_dst) + "/old\n"), log.constData());
    QVERIFY(QFile::exists(QFile::decodeName(held)));
    QVERIFY(!QFile::exists(notes + "/" + token + ".paste"));
    QCOMPARE(QDir(notes).entryList(QDir::Files).size(), 1);
    running.reset();
    QCOMPARE(QDir(notes).entryList(QDir::Files).size(), 0);
}

void TestPasteReplace::oldEntriesGoAfterThePopup_data()
{
    QTest::addColumn<bool>("cancelNext");
    QTest::newRow("next-operation-waits") << false;
    QTest::newRow("next-operation-cancelled-while-waiting") << true;
}

// The popup of a replacing copy closes once every name holds its new entry;
// the old ones go after it. Until they have gone the listing leaves them
// out, no start of the program takes them for a stopped paste's, and the
// next operation waits for them (or, cancelled meanwhile, runs nothing).
void TestPasteReplace::oldEntriesGoAfterThePopup()
{
    QFETCH(bool, cancelNext);
    QVERIFY(FmTest::makeTree(m_dst, {"d:tree/sub"}));
    QVERIFY(writeFile(m_dst + "/tree/sub/a", "old a\n"));
    QVERIFY(writeFile(m_dst + "/tree/b", "old b\n"));
    QVERIFY(writeFile(m_dst + "/other", "to delete\n"));
    // The gate closes while the copy's command runs, before the old
    // entries are handed over.
    slowCp(QByteArray(), "sleep 0.3");
    std::unique_ptr<RemovalGate> gate;
    QTimer arm;
    closeGateWhileCommandRuns(&arm, &gate);
    DocumentCatcher documents;
    ModalAnswer yes(pressLeft());
    QVERIFY(pasteWithKeys(m_window.get(), m_src, {"tree"}, false, m_dst));
    QVERIFY(yes.wasAnswered());
    arm.stop();
    QVERIFY(gate);
    QCOMPARE(readFile(m_dst + "/tree/sub/a"), QByteArray("new a\n"));
    QCOMPARE(readFile(m_dst + "/tree/b"), readFile(m_src + "/tree/b"));
    QVERIFY(QFileInfo(m_dst + "/tree/ln").isSymLink());
    const QStringList waiting = QDir(m_dst).entryList({".fmpaste-*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
    QCOMPARE(waiting.size(), 1);
    QCOMPARE(readFile(m_dst + "/" + waiting[0] + "/sub/a"), QByteArray("old a\n"));
    QCOMPARE(readFile(m_dst + "/" + waiting[0] + "/b"), QByteArray("old b\n"));
    QCOMPARE(rowNames(m_window.get()), QStringList({"..", "tree", "other"}));
    m_window->listDir(m_dst, fileDialog::ModeBrowse);
    QCOMPARE(rowNames(m_window.get()), QStringList({"..", "tree", "other"}));

    const QStringList notes = QDir(PasteRecord::folder()).entryList({"*.paste"}, QDir::Files);
    QCOMPARE(notes.size(), 1);
    const PasteRecord::Recovered recovered = PasteRecord::recoverStopped();
    QVERIFY(recovered.removed.isEmpty() && recovered.restored.isEmpty() && recovered.replaced.isEmpty());
    QVERIFY(QFileInfo::exists(m_dst + "/" + waiting[0]));

    // Delete "other" while the old entries still wait; the gate opens a
    // moment later, or Cancel is pressed in the waiting popup.
    QVERIFY(goToRow(m_window.get(), "other"));
    ModalAnswer sure(pressLeft());
    bool pressed = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        auto *runner = qobject_cast<deathDlg *>(ZPopup::activeModal());
        if (pressed || !runner)
            return;
        pressed = true;
        if (cancelNext)
            pressKey(runner, Qt::Key_F2);
        QTimer::singleShot(200, &watch, [&] { gate->open(); });
    });
    watch.start(20);
    QVERIFY(chooseMenu(m_window.get(), {"FT_MANAGE", "FT_DELETE"}));
    QVERIFY(sure.wasAnswered());
    QVERIFY(pressed);
    QCOMPARE(QFileInfo::exists(m_dst + "/other"), cancelNext);
    if (!cancelNext)
        QVERIFY(!QFileInfo::exists(m_dst + "/" + waiting[0]));
    QVERIFY2(documents.opened.isEmpty(), readFile(deathDlg::execLogPath()).constData());

    gate->open();
    BackgroundRemoval::waitUntilIdle();
    QVERIFY(!QFileInfo::exists(m_dst + "/" + waiting[0]));
    QVERIFY(QDir(PasteRecord::folder()).entryList({"*.paste"}, QDir::Files).isEmpty());
}

// The room the old entries of a paste before take is counted free once they
// are gone: the next paste's checks wait for them rather than refuse it.
void TestPasteReplace::roomOfOldEntriesCountsOnceGone()
{
    const QString card = work() + "/card";
    QVERIFY(QDir().mkpath(card));
    TmpfsMount medium(card, "size=8m");
    if (!medium.isMounted())
        QSKIP(qPrintable("no tmpfs: " + medium.error()));
    QVERIFY(writeFile(card + "/a", QByteArray(3 << 20, 'o')));
    QVERIFY(writeFile(m_src + "/a", QByteArray(3 << 20, 'n')));
    QVERIFY(writeFile(m_src + "/b", QByteArray(4 << 20, 'b')));

    // The old "a" is held on its way out: the card has 2 MB free, not 5.
    slowCp(QByteArray(), "sleep 0.3");
    std::unique_ptr<RemovalGate> gate;
    QTimer arm;
    closeGateWhileCommandRuns(&arm, &gate);
    DocumentCatcher documents;
    ModalAnswer replace(pressLeft());
    QVERIFY(pasteWithKeys(m_window.get(), m_src, {"a"}, false, card));
    QVERIFY(replace.wasAnswered());
    arm.stop();
    QVERIFY(gate);
    QCOMPARE(readFile(card + "/a"), QByteArray(3 << 20, 'n'));

    QTimer::singleShot(100, &arm, [&] { gate->open(); });
    ModalAnswer copy(pressLeft());
    QVERIFY(pasteWithKeys(m_window.get(), m_src, {"b"}, false, card));
    QVERIFY2(copy.seenText().startsWith("FT_CONFIRM_COPY"), qPrintable(copy.seenText()));
    QCOMPARE(readFile(card + "/b"), QByteArray(4 << 20, 'b'));
    QVERIFY2(documents.opened.isEmpty(), readFile(deathDlg::execLogPath()).constData());
}

void TestPasteReplace::fatCard_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("arrives");
    FileOps::addMovingColumn();
    FileOps::addPasteRows("files-0644-0755", "plain", true);
    FileOps::addPasteRows("folder", "tree", true);
    QTest::newRow("move-refused-name") << "a:b" << false << true;
}

// Onto a FAT card (fusefat on an mkfs.vfat image): contents and times
// arrive, modes and owners can't; a name FAT refuses keeps its source.
void TestPasteReplace::fatCard()
{
    QFETCH(bool, moving);
    QFETCH(QString, name);
    QFETCH(bool, arrives);
    FatCard card(work());
    if (!card.isMounted())
        QSKIP(qPrintable(card.error()));
    QVERIFY(FmTest::makeTree(m_src, {"f:plain", "f:a:b"}));
    QVERIFY(writeFile(m_src + "/plain", "plain file\n"));
    QVERIFY(QFile::setPermissions(m_src + "/plain", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                        | QFile::ReadOther));
    QVERIFY(writeFile(m_src + "/tree/tool", "#!/bin/sh\n"));
    QVERIFY(QFile::setPermissions(m_src + "/tree/tool", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                            | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                            | QFile::ExeOther));
    QFile::remove(m_src + "/tree/ln");  // a FAT card holds no links
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(m_src + "/" + name).constData(), &st) == 0);
    const Snapshot source = snapshot(m_src + "/" + name);

    DocumentCatcher documents;
    ModalAnswer yes(pressLeft());
    QVERIFY(pasteWithKeys(m_window.get(), m_src, {name}, moving, card.path()));

    // What the card holds is compared without modes, which it can't keep.
    auto contents = [](Snapshot shot) {
        for (QString &value : shot) {
            QStringList parts = value.split(' ');
            if (parts.size() > 1)
                parts[1] = "-";
            value = parts.join(' ');
        }
        return shot;
    };
    if (arrives) {
        const QByteArray log = readFile(deathDlg::execLogPath());
        if (log.contains("FT_LOG_MISSING" + QFile::encodeName(card.path() + "/" + name))) {
            // fusefat loses what a folder holds when the folder is renamed
            // (the kernel's vfat keeps it). The program finds the entries
            // missing, says so, and a move keeps its source.
            QCOMPARE(documents.opened, QStringList{deathDlg::execLogPath()});
            if (moving)
                QCOMPARE(snapshot(m_src + "/" + name), source);
            QEXPECT_FAIL("", "fusefat empties a folder renamed on it", Abort);
        }
        QCOMPARE(contents(snapshot(card.path() + "/" + name)), contents(source));
        QCOMPARE(QFileInfo::exists(m_src + "/" + name), !moving);
        if (!QFileInfo(m_src + "/" + name).isDir()) {
            struct stat copied;
            QVERIFY(::stat(QFile::encodeName(card.path() + "/" + name).constData(), &copied) == 0);
            // FAT keeps times to two seconds.
            QVERIFY2(qAbs(qint64(copied.st_mtime) - qint64(st.st_mtime)) <= 2, qPrintable(name));
        }
        QVERIFY2(documents.opened.isEmpty(), readFile(deathDlg::execLogPath()).constData());
    } else {
        // Refused before the question, with a notice naming it; no command runs.
        QCOMPARE(snapshot(m_src + "/" + name), source);
        QVERIFY(!QFileInfo::exists(card.path() + "/" + name));
        QVERIFY2(yes.seenText().startsWith("FT_CHECK_UNFIT" + name + " (FT_UNFIT_NAME)"), qPrintable(yes.seenText()));
        QVERIFY(documents.opened.isEmpty());
    }
    // Nothing half made under any name.
    for (const QString &entry : QDir(card.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        QVERIFY2(!entry.startsWith(".fmpaste-"), qPrintable(entry));
}

// The card is pulled once the copy of a move is written, before its command
// ends: the move fails, its source stays whole, and the log is shown.
void TestPasteReplace::cardPulledMidMove()
{
    FatCard card(work());
    if (!card.isMounted())
        QSKIP(qPrintable(card.error()));
    QFile::remove(m_src + "/tree/ln");  // a FAT card holds no links
    slowCp(QByteArray(), "sleep 1");
    const Snapshot source = snapshot(m_src);

    DocumentCatcher documents;
    ModalAnswer yes(pressLeft());
    bool pulled = false;
    bool unmounted = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (pulled || !copyUnderWay(card.path()))
            return;
        pulled = true;
        unmounted = card.unmount();
    });
    watch.start(20);
    QVERIFY(pasteWithKeys(m_window.get(), m_src, {"tree"}, true, card.path()));
    QVERIFY(pulled);
    if (!unmounted)
        QSKIP("the card would not come out while the copy ran");
    const Snapshot after = snapshot(m_src);
    QVERIFY2(after == source, qPrintable(describeDifference(after, source)));
    QCOMPARE(documents.opened, QStringList{deathDlg::execLogPath()});
}

// The child of killedPaste: a window that pastes with the keys and waits
// behind the please-wait popup until it is killed.
static int pasteChild()
{
    const QStringList what = qEnvironmentVariable("TST_PASTE_CHILD").split(' ');
    const QString work = qEnvironmentVariable("TST_PASTE_FOLDER");
    std::unique_ptr<fileDialog> window = FmTest::startWindow(QString::fromUtf8(qgetenv("EZX_ROOT")) + "/programs", {work});
    window->show();
    // "hold": the old entries wait after the popup until the child is killed.
    std::unique_ptr<RemovalGate> gate;
    QTimer arm;
    if (what.value(2) == "hold")
        closeGateWhileCommandRuns(&arm, &gate);
    ModalAnswer yes(pressLeft());
    pasteWithKeys(window.get(), qEnvironmentVariable("TST_PASTE_SOURCE"), {"file"}, what.value(0) == "move",
                  what.value(1));
    while (gate)
        ::pause();
    return 1;
}

int main(int argc, char **argv)
{
    FmTest::CommandLine::set({QByteArray(argv[0])});
    ZApplication app(FmTest::CommandLine::count(), FmTest::CommandLine::vector(), 1);
    if (qEnvironmentVariableIsSet("TST_PASTE_CHILD"))
        return pasteChild();
    TestPasteReplace test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pastereplace.moc"
