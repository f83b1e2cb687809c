// The checks before a paste asks its question, driven as a user does: a
// destination the entries can't go to, a medium without room for them, and
// what a FAT card can't hold. Each refusal is a notice in the program's own
// English words; it runs no command, changes nothing in the whole handset
// root, and leaves the entries marked.
#include "fileops_fixture.h"

#include "fatcard.h"
#include "pastechecks.h"
#include "tmpfsmount.h"
#include "treesnapshot.h"

#include <QLocale>
#include <QTimer>

#include <csignal>

#include <memory>
#include <unistd.h>

using namespace FileOps;
using namespace TestSupport;

class tst_pastechecks : public QObject, protected Fixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void refusedDestination_data();
    void refusedDestination();
    void noRoom_data();
    void noRoom();
    void moveWithinMediumNeedsNoRoom();
    void fatCardRefuses_data();
    void fatCardRefuses();
    void fatCardNamesAFewAndCountsTheRest();
    void fatCardTakesTheOthers_data();
    void fatCardTakesTheOthers();
    void fatCardCaseClash();
    void slowCheckWaitsAndCancels();
    void readableSizes_data();
    void readableSizes();

private:
    // Marks the entries of src (one, or several checked) for copy or move
    // and walks to the destination.
    void mark(const QStringList &names, bool moving, bool checked, const QString &destination);
    // Pastes with the keys, answering the first popup with answer; true when
    // the popup came.
    bool pasteAnswering(bool moving, ModalAnswer &answer);
    // After a refusal: the entries are still marked, the window still waits
    // for a destination.
    void expectStillMarked(bool moving, bool checked, const QStringList &names);
    Snapshot rootState() const { return snapshot(m_root->path(), {"tmp/exec_log.txt"}); }

    QString m_src;
};

void tst_pastechecks::init()
{
    if (!makeRoot())
        return;
    // The program's real English catalogue, so that each notice reads as the user reads it.
    QVERIFY(QDir().mkpath(m_root->path() + "/programs"));
    QVERIFY(QFile::copy(QStringLiteral(HANDSET_BIN_DIR "/filemanager_en-us.lng"),
                        m_root->path() + "/programs/fm_en-us.lng"));
    m_root->setLanguage("en-us");
    m_src = work() + "/src";
    QVERIFY(FmTest::makeTree(m_src, {"f:a.txt", "f:b.txt", "d:tree/inner", "f:tree/inner/leaf", "f:tree/top"}));
    QVERIFY(QDir().mkpath(work() + "/dst"));
    // Another spelling of a folder inside the tree: a link to it.
    QVERIFY(::symlink("src/tree/inner", QFile::encodeName(work() + "/shortcut").constData()) == 0);
    QVERIFY(::symlink("src", QFile::encodeName(work() + "/srclink").constData()) == 0);
    openWindow(work());
}

void tst_pastechecks::cleanup()
{
    closeAll();
}

void tst_pastechecks::mark(const QStringList &names, bool moving, bool checked, const QString &destination)
{
    fileDialog *w = m_window.get();
    QVERIFY(walkTo(w, m_src));
    if (checked) {
        QVERIFY(chooseMenu(w, {"Select several"}));
        QVERIFY(checkRows(w, names));
    } else {
        QVERIFY(goToRow(w, names.value(0)));
    }
    QVERIFY(chooseMenu(w, {"Manage", moving ? "Move" : "Copy"}));
    if (destination != w->currentFolder()) {
        // A folder reached through a link is entered by its row, as the user does.
        QVERIFY(walkTo(w, destination));
    }
    QCOMPARE(w->currentFolder(), destination);
}

bool tst_pastechecks::pasteAnswering(bool moving, ModalAnswer &answer)
{
    return chooseMenu(m_window.get(), {moving ? "Move here" : "Copy here"}) && answer.wasAnswered();
}

void tst_pastechecks::expectStillMarked(bool moving, bool checked, const QStringList &names)
{
    fileDialog *w = m_window.get();
    QCOMPARE(w->mode(), int(moving ? fileDialog::ModeMoveTarget : fileDialog::ModeCopyTarget));
    QCOMPARE(w->pendingSource(), checked ? m_src : m_src + "/" + names.value(0));
    QVERIFY2(w->title().startsWith(moving ? "Move: " : "Copy: "), qPrintable(w->title()));
}

void tst_pastechecks::refusedDestination_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("destination");  // under work/
    QTest::addColumn<QString>("notice");

    const QString onto = " is in this folder already. Choose another folder.";
    const QString into = "A folder can't go into itself, and this folder is tree or lies inside it. Choose another folder.";
    QTest::newRow("file-onto-own-folder") << QStringList{"a.txt"} << false << "src" << "a.txt" + onto;
    QTest::newRow("folder-onto-own-folder") << QStringList{"tree"} << false << "src" << "tree" + onto;
    QTest::newRow("checked-onto-own-folder") << QStringList{"a.txt", "tree"} << true << "src" << "tree" + onto;
    QTest::newRow("file-onto-own-folder-through-link") << QStringList{"a.txt"} << false << "srclink" << "a.txt" + onto;
    QTest::newRow("folder-into-itself") << QStringList{"tree"} << false << "src/tree" << into;
    QTest::newRow("folder-into-its-subfolder") << QStringList{"tree"} << false << "src/tree/inner" << into;
    QTest::newRow("folder-into-subfolder-through-link") << QStringList{"tree"} << false << "shortcut" << into;
    QTest::newRow("checked-folder-into-its-subfolder") << QStringList{"a.txt", "tree"} << true << "src/tree/inner"
                                                       << into;
}

void tst_pastechecks::refusedDestination()
{
    QFETCH(QStringList, names);
    QFETCH(bool, checked);
    QFETCH(QString, destination);
    QFETCH(QString, notice);

    for (const bool moving : {false, true}) {
        mark(names, moving, checked, work() + "/" + destination);
        const Snapshot before = rootState();
        StdoutCapture out;
        PopupRecorder popups;
        ModalAnswer ok(pressLeft());
        QVERIFY(pasteAnswering(moving, ok));
        QCOMPARE(ok.seenTitle(), QString(moving ? "Move" : "Copy"));
        QCOMPARE(ok.seenText(), notice);
        // The notice alone: no question, no command.
        QCOMPARE(popups.seen.size(), 1);
        QCOMPARE(out.commandCount(), 0);
        const Snapshot after = rootState();
        QVERIFY2(after == before, qPrintable(describeDifference(after, before)));
        expectStillMarked(moving, checked, names);
        QVERIFY(chooseMenu(m_window.get(), {moving ? "Cancel move" : "Cancel copy"}));
    }
}

void tst_pastechecks::noRoom_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("moving");
    QTest::addColumn<QStringList>("onMedium");  // "name=size" already on the medium
    QTest::addColumn<QString>("notice");

    // The medium holds 64 kB; every file takes whole 4 kB pages on it.
    QTest::newRow("copy-file") << QStringList{"big"} << false << false << QStringList{}
                               << "Not enough room here: needs 100 kB, 64 kB free.";
    QTest::newRow("move-file-across-mounts") << QStringList{"big"} << false << true << QStringList{}
                                             << "Not enough room here: needs 100 kB, 64 kB free.";
    QTest::newRow("copy-folder") << QStringList{"album"} << false << false << QStringList{}
                                 << "Not enough room here: needs 88 kB, 64 kB free.";
    QTest::newRow("copy-checked") << QStringList{"half", "album"} << true << false << QStringList{}
                                  << "Not enough room here: needs 128 kB, 64 kB free.";
    // The old file stays until its replacement is whole: both need room.
    QTest::newRow("replace-needs-old-and-new") << QStringList{"half"} << false << false << QStringList{"half=40000"}
                                               << "Not enough room here: needs 40 kB, 24 kB free.";
}

void tst_pastechecks::noRoom()
{
    QFETCH(QStringList, names);
    QFETCH(bool, checked);
    QFETCH(bool, moving);
    QFETCH(QStringList, onMedium);
    QFETCH(QString, notice);

    const QString card = work() + "/card";
    QVERIFY(QDir().mkpath(card));
    TmpfsMount medium(card, "size=64k");
    if (!medium.isMounted())
        QSKIP(qPrintable("no small tmpfs: " + medium.error()));
    QVERIFY(writeFile(m_src + "/big", QByteArray(100000, 'b')));
    QVERIFY(writeFile(m_src + "/half", QByteArray(40000, 'h')));
    QVERIFY(QDir().mkpath(m_src + "/album/2024"));
    for (int i = 0; i < 4; ++i)
        QVERIFY(writeFile(m_src + QString("/album/2024/p%1.jpg").arg(i), QByteArray(20000, char('0' + i))));
    for (const QString &entry : onMedium)
        QVERIFY(writeFile(card + "/" + entry.section('=', 0, 0), QByteArray(entry.section('=', 1).toInt(), 'o')));
    QTest::qWait(0);

    mark(names, moving, checked, card);
    const Snapshot before = rootState();
    StdoutCapture out;
    PopupRecorder popups;
    ModalAnswer ok(pressLeft());
    QVERIFY(pasteAnswering(moving, ok));
    QCOMPARE(ok.seenText(), notice);
    QCOMPARE(popups.seen.size(), 1);
    QCOMPARE(out.commandCount(), 0);
    const Snapshot after = rootState();
    QVERIFY2(after == before, qPrintable(describeDifference(after, before)));
    expectStillMarked(moving, checked, names);

    // What fits still goes: the check counts, it does not refuse everything.
    QVERIFY(chooseMenu(m_window.get(), {moving ? "Cancel move" : "Cancel copy"}));
    mark({"a.txt"}, moving, false, card);
    ModalAnswer yes(pressLeft());
    QVERIFY(pasteAnswering(moving, yes));
    QVERIFY2(yes.seenText().startsWith(moving ? "Move " : "Copy "), qPrintable(yes.seenText()));
    QVERIFY(waitFor([&] { return m_window->mode() == fileDialog::ModeBrowse; }));
    QCOMPARE(readFile(card + "/a.txt"), QByteArray("a.txt"));
}

// A move within one medium is a rename: a nearly full card still takes it.
void tst_pastechecks::moveWithinMediumNeedsNoRoom()
{
    const QString card = work() + "/card";
    QVERIFY(QDir().mkpath(card));
    TmpfsMount medium(card, "size=64k");
    if (!medium.isMounted())
        QSKIP(qPrintable("no small tmpfs: " + medium.error()));
    QVERIFY(writeFile(card + "/big", QByteArray(60000, 'b')));
    QVERIFY(QDir().mkpath(card + "/sub"));
    fileDialog *w = m_window.get();
    QVERIFY(walkTo(w, m_src));
    QVERIFY(walkTo(w, card));
    QVERIFY(goToRow(w, "big"));
    QVERIFY(chooseMenu(w, {"Manage", "Move"}));
    QVERIFY(walkTo(w, card + "/sub"));
    ModalAnswer yes(pressLeft());
    QVERIFY(pasteAnswering(true, yes));
    QCOMPARE(yes.seenText(), "Move " + card + "/big -> " + card + "/sub ?");
    QVERIFY(waitFor([&] { return w->mode() == fileDialog::ModeBrowse; }));
    QCOMPARE(readFile(card + "/sub/big"), QByteArray(60000, 'b'));
    QVERIFY(!QFile::exists(card + "/big"));
}

void tst_pastechecks::fatCardRefuses_data()
{
    QTest::addColumn<QString>("entry");   // the one entry marked, as made in src
    QTest::addColumn<QString>("listed");  // how the notice names what the card can't take

    QTest::newRow("colon") << "f:at 10:30.txt" << "at 10:30.txt (name)";
    QTest::newRow("question-mark") << "f:why?" << "why? (name)";
    QTest::newRow("trailing-dot") << "f:notes." << "notes. (name)";
    QTest::newRow("trailing-blank") << "f:notes " << "notes  (name)";
    QTest::newRow("control-character") << "f:tab\there" << "tab\\x09here (name)";
    QTest::newRow("link") << "l:shortcut=a.txt" << "shortcut (link)";
    QTest::newRow("inside-a-folder") << "f:trip/day 1|2.jpg" << "trip/day 1|2.jpg (name)";
    QTest::newRow("4-GiB-file") << "s:movie.mp4" << "movie.mp4 (4 GB or more)";
}

void tst_pastechecks::fatCardRefuses()
{
    QFETCH(QString, entry);
    QFETCH(QString, listed);

    const QString host = work() + "/cardhost";
    QVERIFY(QDir().mkpath(host));
    FatCard card(host);
    if (!card.isMounted())
        QSKIP(qPrintable("no FAT card to try: " + card.error()));
    QString name = entry.mid(2).section('=', 0, 0).section('/', 0, 0);
    if (entry.startsWith("s:")) {
        // Sparse: 4 GiB that take no room here.
        QFile big(m_src + "/" + name);
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(Q_INT64_C(4) << 30));
    } else {
        QVERIFY(FmTest::makeTree(m_src, {entry}));
    }
    QTest::qWait(0);
    const QString head = "A memory card holds no links, no files of 4 GB or more and no names with \" * : < > ? \\ |, "
                         "control characters or a dot or blank at the end. It can't take: ";

    // The 4 GiB file is compared by its size and time, not read whole.
    const bool sparse = entry.startsWith("s:");
    const auto state = [&] {
        if (!sparse)
            return rootState();
        Snapshot shot = snapshot(card.path());
        const QFileInfo big(m_src + "/" + name);
        shot.insert("big", QString::number(big.size()) + " " + big.lastModified().toString(Qt::ISODateWithMs));
        return shot;
    };
    for (const bool moving : {false, true}) {
        mark({name}, moving, false, card.path());
        const Snapshot before = state();
        StdoutCapture out;
        PopupRecorder popups;
        ModalAnswer ok(pressLeft());
        QVERIFY(pasteAnswering(moving, ok));
        QCOMPARE(ok.seenText(), head + listed);
        QCOMPARE(popups.seen.size(), 1);
        QCOMPARE(out.commandCount(), 0);
        const Snapshot after = state();
        QVERIFY2(after == before, qPrintable(describeDifference(after, before)));
        expectStillMarked(moving, false, {name});
        QVERIFY(chooseMenu(m_window.get(), {moving ? "Cancel move" : "Cancel copy"}));
    }
}

// A folder full of names the card refuses: the notice names a few and counts the rest.
void tst_pastechecks::fatCardNamesAFewAndCountsTheRest()
{
    const QString host = work() + "/cardhost";
    QVERIFY(QDir().mkpath(host));
    FatCard card(host);
    if (!card.isMounted())
        QSKIP(qPrintable("no FAT card to try: " + card.error()));
    for (int i = 0; i < 10; ++i)
        QVERIFY(FmTest::makeTree(m_src, {QString("f:odd/%1?").arg(i)}));
    QTest::qWait(0);
    mark({"odd"}, false, false, card.path());
    const Snapshot before = rootState();
    ModalAnswer ok(pressLeft());
    QVERIFY(pasteAnswering(false, ok));
    const QString text = ok.seenText();
    const QString listed = text.mid(text.indexOf("It can't take: ") + 15);
    QVERIFY2(QRegularExpression("^(odd/\\d\\? \\(name\\), ){6}and 4 more$").match(listed).hasMatch(), qPrintable(text));
    const Snapshot after = rootState();
    QVERIFY2(after == before, qPrintable(describeDifference(after, before)));
}

void tst_pastechecks::fatCardTakesTheOthers_data()
{
    QTest::addColumn<bool>("moving");
    QTest::addColumn<bool>("goAhead");
    QTest::newRow("copy-go-ahead") << false << true;
    QTest::newRow("copy-declined") << false << false;
    QTest::newRow("move-go-ahead") << true << true;
    QTest::newRow("move-declined") << true << false;
}

// A checked paste can go on without what the card can't take, after a
// question; No changes nothing.
void tst_pastechecks::fatCardTakesTheOthers()
{
    QFETCH(bool, moving);
    QFETCH(bool, goAhead);

    const QString host = work() + "/cardhost";
    QVERIFY(QDir().mkpath(host));
    FatCard card(host);
    if (!card.isMounted())
        QSKIP(qPrintable("no FAT card to try: " + card.error()));
    QVERIFY(FmTest::makeTree(m_src, {"f:a<b", "l:link=a.txt", "f:trip/ok.jpg", "f:trip/bad*.jpg"}));
    QTest::qWait(0);

    mark({"a.txt", "a<b", "link", "trip", "b.txt"}, moving, true, card.path());
    const Snapshot before = rootState();
    DocumentCatcher documents;
    StdoutCapture out;
    PopupRecorder popups;
    ModalAnswer answer(goAhead ? pressLeft() : pressRight());
    // Then the paste's own question, answered yes.
    std::unique_ptr<ModalAnswer> question;
    if (goAhead)
        question = std::make_unique<ModalAnswer>(pressLeft());
    QVERIFY(pasteAnswering(moving, answer));
    const QString text = answer.seenText();
    // In the order of the checked rows: folders first.
    QVERIFY2(text.endsWith("It can't take: trip/bad*.jpg (name), a<b (name), link (link)\n"
                           "Go ahead with the other entries, without these?"),
             qPrintable(text));
    if (!goAhead) {
        QCOMPARE(popups.seen.size(), 1);
        QCOMPARE(out.commandCount(), 0);
        const Snapshot after = rootState();
        QVERIFY2(after == before, qPrintable(describeDifference(after, before)));
        expectStillMarked(moving, true, {});
        return;
    }
    QVERIFY(question->wasAnswered());
    QVERIFY(waitFor([&] { return m_window->mode() == fileDialog::ModeBrowse; }));
    // Commands ran for the entries the card takes, and for no other. (Whether
    // they arrive is the copy's business onto a card that keeps no modes.)
    const QByteArray printed = out.stop();
    QCOMPARE(out.commandCount(), 2);
    for (const QByteArray &name : {QByteArray("a.txt"), QByteArray("b.txt")})
        QVERIFY2(printed.contains(QFile::encodeName(m_src) + "/" + name + "'"), printed.constData());
    for (const QByteArray &name : {QByteArray("a<b"), QByteArray("link"), QByteArray("trip")})
        QVERIFY2(!printed.contains(QFile::encodeName(m_src) + "/" + name + "'"), printed.constData());
    // What was left out stays in the source as it was, and never reached the card.
    const Snapshot after = rootState();
    for (const QString &key : before.keys()) {
        if (key.startsWith("work/src/a<b") || key.startsWith("work/src/link") || key.startsWith("work/src/trip"))
            QCOMPARE(after.value(key), before.value(key));
    }
    QCOMPARE(tree(card.path()).filter(QRegularExpression("^(a<b|link|trip)")), QStringList());
}

// A name that differs only in case from one on the card is the same entry
// there: the question names it as to be replaced. (fusefat finds such a name
// without case by itself; a medium that didn't is looked through.)
void tst_pastechecks::fatCardCaseClash()
{
    const QString host = work() + "/cardhost";
    QVERIFY(QDir().mkpath(host));
    FatCard card(host);
    if (!card.isMounted())
        QSKIP(qPrintable("no FAT card to try: " + card.error()));
    QVERIFY(writeFile(card.path() + "/A.TXT", "old"));
    QTest::qWait(0);
    QCOMPARE(PasteChecks::caseClash(QFile::encodeName(card.path()), "a.txt"), QByteArray("A.TXT"));
    QVERIFY(PasteChecks::caseClash(QFile::encodeName(card.path()), "b.txt").isEmpty());
    QVERIFY(PasteChecks::caseClash(QFile::encodeName(m_src), "A.TXT").isEmpty());
    // Two names of one folder that the card would take for one.
    QVERIFY(FmTest::makeTree(m_src, {"f:pics/IMG.jpg", "f:pics/img.jpg", "f:pics/other.jpg", "f:Pics"}));
    const PasteChecks::Verdict twins =
        PasteChecks::check(PasteChecks::Kind::Copy, m_src, {"pics", "a.txt", "Pics"}, card.path());
    QCOMPARE(twins.unfitCount, qint64(2));
    QCOMPARE(twins.unfit.value(0).why, PasteChecks::Unfit::Twin);
    QVERIFY(twins.unfit.value(0).path == "pics/img.jpg" || twins.unfit.value(0).path == "pics/IMG.jpg");
    QCOMPARE(twins.unfit.value(1).why, PasteChecks::Unfit::Twin);
    QCOMPARE(twins.unfit.value(1).path, QByteArray("Pics"));
    QCOMPARE(twins.fitNames(), QStringList{"a.txt"});
    QVERIFY(FmTest::makeTree(work(), {"d:trash"}));
    QVERIFY(QDir().rename(m_src + "/pics", work() + "/trash/pics") && QFile::remove(m_src + "/Pics"));

    mark({"a.txt", "b.txt"}, false, true, card.path());
    const Snapshot before = rootState();
    ModalAnswer no(pressRight());
    QVERIFY(pasteAnswering(false, no));
    QCOMPARE(no.seenText(), "Copy the checked entries of " + m_src + " -> " + card.path()
                                + " ?\nAlready there, to be replaced (folders merged): a.txt");
    const Snapshot after = rootState();
    QVERIFY2(after == before, qPrintable(describeDifference(after, before)));
}

namespace {

// The fusefat process that serves the card made in host: stopped, every look
// at the card waits, as on a slow card; always let go again, or the card
// could not be taken out.
class StoppedCard {
public:
    explicit StoppedCard(const QString &host)
    {
        const QByteArray image = QFile::encodeName(host + "/card.img");
        for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
            const QByteArray cmdline = readFile("/proc/" + pid + "/cmdline");
            if (cmdline.contains("fusefat") && cmdline.contains(image))
                m_pid = pid.toInt();
        }
        if (m_pid > 0)
            ::kill(m_pid, SIGSTOP);
    }
    ~StoppedCard() { resume(); }
    bool stopped() const { return m_pid > 0; }
    void resume()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGCONT);
        m_pid = 0;
    }

private:
    pid_t m_pid = 0;
};

}

// A check that takes more than a blink (here: a card that answers slowly)
// shows a please-wait popup instead of a frozen screen; its Cancel drops the
// paste before its question, and nothing changes.
void tst_pastechecks::slowCheckWaitsAndCancels()
{
    const QString host = work() + "/cardhost";
    QVERIFY(QDir().mkpath(host));
    FatCard card(host);
    if (!card.isMounted())
        QSKIP(qPrintable("no FAT card to try: " + card.error()));
    QVERIFY(FmTest::makeTree(card.path(), {"f:album/p1.jpg", "f:album/p2.jpg"}));
    fileDialog *w = m_window.get();
    // Through src, so that the folder listed at the start is listed anew with the card in it.
    QVERIFY(walkTo(w, m_src));
    QVERIFY(walkTo(w, card.path()));
    QVERIFY(goToRow(w, "album"));
    QVERIFY(chooseMenu(w, {"Manage", "Copy"}));
    QVERIFY(walkTo(w, work() + "/dst"));
    const Snapshot before = snapshot(work() + "/dst");

    StdoutCapture out;
    PopupRecorder popups;
    StoppedCard slow(host);
    QVERIFY(slow.stopped());
    QString seen;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *popup = qobject_cast<ZPopup *>(widget);
            if (popup && popup != w && popup->isVisible() && seen.isEmpty()) {
                seen = popup->title() + " | " + popup->instructText() + " | "
                    + popup->getSoftKey()->shownText(ZPopup::RightKey);
                pressKey(popup, Qt::Key_F2);
                slow.resume();
            }
        }
    });
    watch.start(20);
    QVERIFY(chooseMenu(w, {"Copy here"}));
    watch.stop();
    slow.resume();
    QCOMPARE(seen, QString("Copy | Checking what the paste needs... | Cancel"));
    // Only that popup: no question, no command, nothing new.
    QCOMPARE(popups.seen.size(), 1);
    QCOMPARE(out.commandCount(), 0);
    QCOMPARE(snapshot(work() + "/dst"), before);
    QCOMPARE(w->mode(), int(fileDialog::ModeCopyTarget));
    QCOMPARE(w->pendingSource(), card.path() + "/album");
}

void tst_pastechecks::readableSizes_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("bytes") << "en_US" << qint64(512) << "512 bytes";
    QTest::newRow("kilobytes") << "en_US" << qint64(30 * 1024) << "30 kB";
    QTest::newRow("megabytes") << "en_US" << qint64(100) * 1024 * 1024 << "100 MB";
    QTest::newRow("a-decimal-below-ten") << "en_US" << qint64(1536) * 1024 * 1024 << "1.5 GB";
    QTest::newRow("german") << "de_DE" << qint64(1536) * 1024 * 1024 << "1,5 GB";
    QTest::newRow("french") << "fr_FR" << qint64(30) * 1024 * 1024 << "30 Mo";
}

void tst_pastechecks::readableSizes()
{
    QFETCH(QString, locale);
    QFETCH(qint64, bytes);
    QFETCH(QString, shown);
    QCOMPARE(PasteChecks::readableSize(bytes, QLocale(locale)), shown);
}

FM_TEST_MAIN(tst_pastechecks)
#include "tst_pastechecks.moc"
#include "moc_fileops_catchers.cpp"
