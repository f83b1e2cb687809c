// The command log is the user's own: another user who takes its name first
// (a folder, their own file, a link) neither stops the commands nor gets
// them written into their file, and the log the user is shown holds the
// command's own output. The planting is done by a child process that has
// given up root for the "nobody" user.
#include "fileops_fixture.h"

#include "tmpfsmount.h"
#include "treesnapshot.h"

#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace FileOps;
using namespace TestSupport;

namespace {

const uid_t Nobody = 65534;

// Runs plant in a child process that is the "nobody" user; true when it ended well.
bool asNobody(const std::function<bool()> &plant)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        const bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0
            && ::getuid() == Nobody && plant();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The child only makes system calls on what the parent prepared: after a
// fork of a threaded process it must not allocate.
bool makeFile(const char *path)
{
    static const char text[] = "their text\n";
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text, sizeof text - 1) == ssize_t(sizeof text - 1);
    ::close(fd);
    return ok;
}

struct Owner {
    uid_t uid;
    mode_t mode;
    bool plain;
};

Owner ownerOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {uid_t(-1), 0, false};
    return {st.st_uid, mode_t(st.st_mode & 07777), S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)};
}

}

class TestExecLog : public QObject, protected Fixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void plantedLogPath_data();
    void plantedLogPath();
    void runtimeFolderHoldsTheLog();
    void noLogAnywhere();

private:
    // A copy through the keys whose source vanished before the paste: cp
    // fails, and the log must come up with its message.
    // With notice, a notice is expected after it; its title and text are returned there.
    void failingCopy(QStringList *notice = nullptr);

    QString m_shared;
    QByteArray m_savedTmp;
    QByteArray m_savedRuntime;
};

void TestExecLog::init()
{
    if (!makeRoot())
        return;
    // Another user must be able to reach the shared folder, as they reach /tmp.
    QVERIFY(::chmod(QFile::encodeName(m_root->path()).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(m_root->work()).constData(), 0755) == 0);
    m_shared = m_root->work() + "/shared";
    QVERIFY(QDir().mkpath(m_shared));
    QVERIFY(::chmod(QFile::encodeName(m_shared).constData(), 01777) == 0);
    QVERIFY(FmTest::makeTree(m_root->work(), {"f:src/note", "d:dst"}));
    m_savedTmp = qgetenv("TMPDIR");
    m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(m_shared));
    qunsetenv("XDG_RUNTIME_DIR");
    openWindow(m_root->work());
}

void TestExecLog::cleanup()
{
    m_window.reset();
    if (m_savedTmp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", m_savedTmp);
    if (m_savedRuntime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
    closeAll();
}

void TestExecLog::failingCopy(QStringList *notice)
{
    fileDialog *w = m_window.get();
    QVERIFY(walkTo(w, m_root->work() + "/src"));
    QVERIFY(goToRow(w, "note"));
    QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_COPY"}));
    QVERIFY(walkTo(w, m_root->work() + "/dst"));
    QVERIFY(QFile::remove(m_root->work() + "/src/note"));
    ModalAnswer yes(pressLeft());
    std::unique_ptr<ModalAnswer> ok;
    if (notice)
        ok = std::make_unique<ModalAnswer>(pressLeft());
    QVERIFY(chooseMenu(w, {"FT_COPY_HERE"}));
    QVERIFY(yes.wasAnswered());
    if (notice) {
        QVERIFY(ok->wasAnswered());
        *notice = QStringList{ok->seenTitle(), ok->seenText()};
    }
    QCOMPARE(w->mode(), int(fileDialog::ModeBrowse));
}

void TestExecLog::plantedLogPath_data()
{
    QTest::addColumn<bool>("handsetRoot");
    QTest::addColumn<QString>("planted");  // what takes the log's name first

    QTest::newRow("desktop-folder") << false << "folder";
    QTest::newRow("desktop-their-file") << false << "file";
    QTest::newRow("desktop-link-to-their-folder") << false << "link";
    QTest::newRow("handset-their-file") << true << "file";
    QTest::newRow("handset-link-to-their-file") << true << "link";
    QTest::newRow("handset-folder") << true << "folder";
    // A link of the user's own to a file of their own: not followed either,
    // so the file keeps what it holds.
    QTest::newRow("handset-own-link-to-own-file") << true << "own-link";
}

void TestExecLog::plantedLogPath()
{
    QFETCH(bool, handsetRoot);
    QFETCH(QString, planted);
    if (::geteuid() != 0)
        QSKIP("planting as another user needs root to become that user");

    // Desktop: the private folder's name in the shared temporary folder;
    // handset: the log itself, in a tmp/ folder every user may write to.
    QString name;
    if (handsetRoot) {
        const QString tmp = m_root->path() + "/tmp";
        QVERIFY(::chmod(QFile::encodeName(tmp).constData(), 01777) == 0);
        name = tmp + "/exec_log.txt";
    } else {
        qunsetenv("EZX_ROOT");
        name = m_shared + "/filemanager-" + QString::number(::geteuid());
    }

    const QString theirs = m_shared + "/theirs";
    const QByteArray theirFolder = QFile::encodeName(theirs);
    const QByteArray theirFile = QFile::encodeName(theirs + "/exec_log.txt");
    const QByteArray plantAt = QFile::encodeName(name);
    const QByteArray linkTo = handsetRoot ? theirFile : theirFolder;
    const int what = planted == "folder" ? 0 : planted == "file" ? 1 : planted == "link" ? 2 : 3;
    const QString mine = m_root->work() + "/mine.txt";
    if (what == 3) {
        QVERIFY(writeFile(mine, "my own text\n"));
        QVERIFY(::symlink(QFile::encodeName(mine).constData(), plantAt.constData()) == 0);
    }
    QVERIFY(asNobody([&] {
        if (::mkdir(theirFolder.constData(), 0777) != 0 || !makeFile(theirFile.constData()))
            return false;
        if (what == 3)
            return true;
        if (what == 0)
            return ::mkdir(plantAt.constData(), 0777) == 0;
        if (what == 1)
            return makeFile(plantAt.constData());
        return ::symlink(linkTo.constData(), plantAt.constData()) == 0;
    }));
    QCOMPARE(ownerOf(theirs).uid, Nobody);
    Snapshot before = snapshot(m_root->path());
    removeEntry(before, "work/src/note");

    DocumentCatcher documents;
    failingCopy();

    // The command ran and failed; the log that came up is the user's own,
    // in a folder only they can enter, and holds cp's message.
    QCOMPARE(documents.opened.size(), 1);
    const QString shown = documents.opened.value(0);
    QVERIFY2(!shown.startsWith(name + "/") && shown != name, qPrintable(shown));
    const Owner file = ownerOf(shown);
    const Owner folder = ownerOf(QFileInfo(shown).absolutePath());
    QVERIFY(file.plain && file.uid == ::geteuid() && (file.mode & 077) == 0);
    QVERIFY(folder.plain && folder.uid == ::geteuid() && (folder.mode & 077) == 0);
    const QByteArray log = readFile(shown);
    QVERIFY2(log.contains("cp:") && !log.contains("their text"), log.constData());

    // What the other user planted is as it was, their file included; the
    // private stand-in folder with the log is all that is new.
    Snapshot after = snapshot(m_root->path());
    for (const QString &key : after.keys())
        if (!before.contains(key) && shown.startsWith(m_root->path() + "/" + key))
            after.remove(key);
    QVERIFY2(after == before, qPrintable(describeDifference(after, before)));
    if (what == 3)
        QCOMPARE(readFile(mine), QByteArray("my own text\n"));
}

// A runtime folder of the user's own holds the log; one that others may
// enter is passed over.
void TestExecLog::runtimeFolderHoldsTheLog()
{
    qunsetenv("EZX_ROOT");
    const QString runtime = m_root->work() + "/runtime";
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(::chmod(QFile::encodeName(runtime).constData(), 0700) == 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    QCOMPARE(deathDlg::execLogPath(), runtime + "/filemanager/exec_log.txt");

    DocumentCatcher documents;
    failingCopy();
    QCOMPARE(documents.opened, QStringList{runtime + "/filemanager/exec_log.txt"});
    QVERIFY(readFile(runtime + "/filemanager/exec_log.txt").contains("cp:"));

    QVERIFY(::chmod(QFile::encodeName(runtime).constData(), 0777) == 0);
    QCOMPARE(deathDlg::execLogPath(), m_shared + "/filemanager-" + QString::number(::geteuid()) + "/exec_log.txt");
}

// With no place at all to write a log, commands still run, and a failed one
// is reported in a notice instead of a log that isn't there.
void TestExecLog::noLogAnywhere()
{
    const QString tmp = m_root->path() + "/tmp";
    QVERIFY(QDir(tmp).removeRecursively());
    QVERIFY(writeFile(tmp, "a file where the log folder should be\n"));
    // A temporary folder where nothing more can be made.
    const QString full = m_root->work() + "/full";
    QVERIFY(QDir().mkpath(full));
    TmpfsMount medium(full, "size=64k,nr_inodes=1");
    if (!medium.isMounted())
        QSKIP(qPrintable("no small tmpfs: " + medium.error()));
    qputenv("TMPDIR", QFile::encodeName(full));

    fileDialog *w = m_window.get();
    QVERIFY(FmTest::makeTree(m_root->work(), {"f:src/kept"}));
    QVERIFY(walkTo(w, m_root->work() + "/src"));
    QVERIFY(goToRow(w, "kept"));
    QVERIFY(chooseMenu(w, {"FT_MANAGE", "FT_COPY"}));
    QVERIFY(walkTo(w, m_root->work() + "/dst"));
    {
        ModalAnswer yes(pressLeft());
        QVERIFY(chooseMenu(w, {"FT_COPY_HERE"}));
        QVERIFY(yes.wasAnswered());
    }
    QCOMPARE(readFile(m_root->work() + "/dst/kept"), QByteArray("src/kept"));

    DocumentCatcher documents;
    QStringList notice;
    failingCopy(&notice);
    QCOMPARE(notice.value(0), QString("FT_ERROR"));
    QVERIFY2(notice.value(1).startsWith("FT_LOG_FAILED" + tmp), qPrintable(notice.value(1)));
    QVERIFY(documents.opened.isEmpty());
}

FM_TEST_MAIN(TestExecLog)
#include "tst_execlog.moc"
