#include "deathdlg.h"

#include "am_launcherclient.h"
#include "execlog.h"
#include "filenamebytes.h"
#include "handsetlabel.h"
#include "zsoftkey.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

// How long a stopped command may take to end on SIGTERM before it gets SIGKILL.
const int KillGraceMs = 1000;
// The progress line changes four times a second: often enough to see it
// move, rarely enough to cost the commands nothing.
const int ProgressIntervalMs = 250;

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}

// One shell for all the commands of the popup, as a child in a process group
// of its own: it reads the commands from commandFd and reports each one's
// exit code on statusFd, so that an entry costs a fork and an exec in the
// shell, as in a shell loop, not a new shell each. Its output streams go to
// outputFd. The group is what Cancel ends, the shell and all it started.
pid_t spawnShell(int outputFd, int *commandFd, int *statusFd)
{
    int commands[2];
    int status[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, commands) != 0)
        return -1;
    if (::pipe2(status, O_CLOEXEC) != 0) {
        ::close(commands[0]);
        ::close(commands[1]);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, commands[1], 0);
    posix_spawn_file_actions_adddup2(&actions, status[1], 3);
    if (outputFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
        posix_spawn_file_actions_adddup2(&actions, outputFd, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGCHLD})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    char shell[] = "sh";
    char *argv[] = {shell, nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(commands[1]);
    ::close(status[1]);
    if (spawned != 0) {
        ::close(commands[0]);
        ::close(status[0]);
        return -1;
    }
    ::fcntl(status[0], F_SETFL, O_NONBLOCK);
    *commandFd = commands[0];
    *statusFd = status[0];
    return pid;
}

// The groups of the shells running now. A program that ends through exit()
// without unwinding (the display gone, say) must not leave them running.
pid_t liveGroups[8] = {};

void killLiveGroups()
{
    for (pid_t &group : liveGroups) {
        if (group > 0)
            ::kill(-group, SIGKILL);
        group = 0;
    }
}

void noteGroup(pid_t group, bool live)
{
    static const bool registered = std::atexit(killLiveGroups) == 0;
    Q_UNUSED(registered);
    for (pid_t &slot : liveGroups) {
        if (live ? slot == 0 : slot == group) {
            slot = live ? group : 0;
            return;
        }
    }
}

bool sendAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t sent = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        done += sent;
    }
    return true;
}

// Whether the child has ended, without reaping it: while it is unreaped its
// number can't be reused, so its group can still be signalled safely.
bool hasEnded(pid_t pid)
{
    siginfo_t info{};
    while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
        if (errno != EINTR)
            return true;
    }
    return info.si_pid == pid;
}

// Reaps the ended shell. Whatever is still in its group was left behind by a
// shell killed from outside; it goes too, so no command runs on unseen.
int reap(pid_t pid)
{
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            status = -1;
            break;
        }
    }
    for (int i = 0; i < 100 && ::kill(-pid, 0) == 0; ++i)
        ::usleep(2000);
    return status;
}

// Control characters (a newline in a name, say) would break the log's lines.
QByteArray printable(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    for (char &c : bytes)
        if ((unsigned char)c < 0x20 || c == 0x7f)
            c = '?';
    return bytes;
}

// "%1" and "%2" filled in; a text without them (a catalogue that lacks the
// key gives the key) comes back as it is.
QString fill(QString text, qint64 first, qint64 second = 0)
{
    text.replace(QLatin1String("%1"), QString::number(first));
    return text.replace(QLatin1String("%2"), QString::number(second));
}

// What a process has written so far, its reaped children included.
qint64 writtenBy(const QByteArray &pid)
{
    QFile io(QByteArrayLiteral("/proc/") + pid + "/io");
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = io.read(4096);
    const qsizetype at = text.indexOf("wchar: ");
    return at < 0 ? 0 : text.mid(at + 7, text.indexOf('\n', at) - at - 7).toLongLong();
}

// The bytes written by every process of the group: the shell counts what its
// ended commands wrote, the running ones count for themselves. Read from
// the processes themselves, so that other writers on the medium don't count.
qint64 writtenByGroup(pid_t group)
{
    const QByteArray leader = QByteArray::number(group);
    qint64 total = writtenBy(leader);
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return total;
    char path[64];
    char stat[512];
    while (const dirent *entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9' || leader == entry->d_name)
            continue;
        std::snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const ssize_t got = ::read(fd, stat, sizeof stat - 1);
        ::close(fd);
        if (got <= 0)
            continue;
        stat[got] = 0;
        // pid (name) state ppid pgrp ...; the name may hold anything.
        const char *close = std::strrchr(stat, ')');
        char state = 0;
        long ppid = 0;
        long pgrp = 0;
        if (close && std::sscanf(close + 1, " %c %ld %ld", &state, &ppid, &pgrp) == 3 && pgrp == group)
            total += writtenBy(QByteArray(entry->d_name));
    }
    ::closedir(proc);
    return total;
}

struct FreeSpace {
    bool known = false;
    qint64 files = 0;
    bool filesKnown = false;
};

FreeSpace freeSpace(const QByteArray &folder)
{
    FreeSpace space;
    struct statvfs st;
    if (folder.isEmpty() || ::statvfs(folder.constData(), &st) != 0)
        return space;
    space.known = st.f_blocks > 0;
    space.filesKnown = st.f_files > 0;
    space.files = qint64(st.f_ffree);
    return space;
}

}

// Counts the sources' size and entries on a thread of its own, so that the
// first command starts at once; the share is shown once the count is in.
struct deathDlg::Counter {
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::atomic<qint64> bytes{0};
    std::atomic<qint64> entries{0};
    std::thread thread;

    explicit Counter(const QByteArrayList &sources)
    {
        thread = std::thread([this, sources] {
            for (const QByteArray &source : sources)
                count(AT_FDCWD, source.constData(), 0);
            done = true;
        });
    }
    ~Counter()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }

    // The bytes a copy writes: the sizes of the regular files; links are
    // not followed.
    void count(int dirFd, const char *name, int depth)
    {
        if (stop)
            return;
        struct stat st;
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        entries += 1;
        if (S_ISREG(st.st_mode))
            bytes += qint64(st.st_size);
        if (!S_ISDIR(st.st_mode) || depth > 256)
            return;
        const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        while (const dirent *entry = ::readdir(dir)) {
            if (stop)
                break;
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                count(fd, entry->d_name, depth + 1);
        }
        ::closedir(dir);
    }
};

deathDlg::deathDlg(const QString &title, const QString &instruction, const char *command)
    : ZPopup(1, nullptr, nullptr, true, 0, 0)
{
    QList<Step> steps;
    if (command && *command)
        steps.append({QByteArray(command), QString(), instruction, {}, {}});
    init(title, instruction, steps);
}

deathDlg::deathDlg(const QString &title, const QList<Step> &steps)
    : ZPopup(1, nullptr, nullptr, true, 0, 0)
{
    QList<Step> kept;
    for (const Step &step : steps)
        if (!step.command.isEmpty() || step.prepare)
            kept.append(step);
    init(title, kept.isEmpty() ? QString() : kept.first().instruction, kept);
}

void deathDlg::init(const QString &title, const QString &instruction, const QList<Step> &steps)
{
    setTitle(title);
    setInstructText(instruction);
    if (steps.isEmpty())
        return;
    m_steps = steps;
    setTitleIcon(QStringLiteral("recur_enable_pop.bmp"));

    m_progressLine = new HandsetLabel;
    m_progressLine->setWrapping(true);
    insertChild(m_progressLine);
    setTexts(Texts());
    // The left key has nothing to do here; owned by the popup, it does not close it.
    getSoftKey()->setClickedSlot(LeftKey, this, SLOT(leftKey()));
    getSoftKey()->setClickedSlot(RightKey, this, SLOT(cancelWork()));
    connect(qApp, &QCoreApplication::aboutToQuit, this, &deathDlg::stopAtQuit);

    hide();
    show();
    QTimer::singleShot(10, this, SLOT(system_exec()));
}

deathDlg::~deathDlg()
{
    stopNow();
}

QString deathDlg::execLogPath()
{
    return ExecLog::path();
}

bool deathDlg::commandFailed(int waitStatus)
{
    return waitStatus == -1 || !WIFEXITED(waitStatus) || WEXITSTATUS(waitStatus) != 0;
}

void deathDlg::setAfterCommand(AfterCommand after)
{
    if (!m_steps.isEmpty())
        m_steps.first().after = std::move(after);
}

void deathDlg::setTexts(const Texts &texts)
{
    m_texts = texts;
    if (m_steps.isEmpty())
        return;
    const QString cancel = texts.cancel.isEmpty()
        ? QCoreApplication::translate("deathDlg", "TXT_RID_SOFTKEY_CANCEL", "Cancel")
        : texts.cancel;
    setSoftkeyText(QString(), cancel);
}

void deathDlg::measureWrites(const QString &destinationFolder, const QByteArrayList &sources)
{
    m_measure = Measure::Writes;
    m_measureFolder = Handset::encodeFileName(destinationFolder);
    m_counter.reset();
    m_counterSources = sources;
}

void deathDlg::measureRemovals(const QString &folder)
{
    m_measure = Measure::Removals;
    m_measureFolder = Handset::encodeFileName(folder);
}

QString deathDlg::progressText() const
{
    return m_progressLine ? m_progressLine->text() : QString();
}

void deathDlg::system_exec()
{
    if (m_steps.isEmpty() || m_outcome.ran || m_finished)
        return;
    m_outcome.ran = true;

    // The popup is on the screen before the first command starts.
    repaint();

    // A log that can't be written never stops the commands: they run all the
    // same, and the caller tells the user when one fails.
    const ExecLog::Opened log = ExecLog::openForCommand();
    m_logFd = log.fd;
    m_outcome.logPath = log.path;
    m_outcome.logError = log.error;

    const FreeSpace start = freeSpace(m_measureFolder);
    m_freeFilesAtStart = start.files;

    if (m_stopping) {
        // Cancelled before anything started.
        m_outcome.cancelled = true;
        for (const Step &step : m_steps)
            writeLog(m_texts.logNotRun.toUtf8() + printable(step.name.isEmpty() ? QString::fromUtf8(step.command) : step.name) + '\n');
        finishAll();
        return;
    }
    runNext();
    if (m_finished)
        return;
    if (m_measure == Measure::Writes && !m_counterSources.isEmpty())
        m_counter = std::make_shared<Counter>(m_counterSources);
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(ProgressIntervalMs);
    connect(m_progressTimer, &QTimer::timeout, this, &deathDlg::showProgress);
    m_progressTimer->start();
    showProgress();
}

void deathDlg::runNext()
{
    while (++m_current < m_steps.size()) {
        if (m_stopping)
            break;
        if (startStep())
            return;
        finishStep(-1);
    }
    if (m_stopping && m_current < m_steps.size()) {
        m_outcome.cancelled = true;
        m_outcome.failed = true;
        for (int i = m_current; i < m_steps.size(); ++i) {
            const Step &step = m_steps[i];
            writeLog(m_texts.logNotRun.toUtf8()
                     + printable(step.name.isEmpty() ? QString::fromUtf8(step.command) : step.name) + '\n');
        }
    }
    finishAll();
}

bool deathDlg::startStep()
{
    Step &step = m_steps[m_current];
    if (step.prepare)
        step.command = step.prepare();
    if (step.command.isEmpty())
        return false;
    std::printf("Debug: system(%s)\n", step.command.constData());
    std::fflush(stdout);
    if (m_pid <= 0 && !startShell())
        return false;
    m_stepRunning = true;
    // In a subshell, so that its exit or its traps end only itself; with no
    // standard input: started from a terminal, mv would ask there before
    // replacing a write-protected file and wait for an answer nobody sees.
    // The line break ends a comment the command may close with.
    const QByteArray script = "( " + step.command + "\n) </dev/null 3>&-; echo $? >&3\n";
    // A shell gone meanwhile is noticed by its end, which ends the step.
    sendAll(m_commandFd, script);
    return true;
}

bool deathDlg::startShell()
{
    m_pid = spawnShell(m_logFd, &m_commandFd, &m_statusFd);
    if (m_pid <= 0) {
        m_pid = -1;
        return false;
    }
    noteGroup(m_pid, true);
    m_statusBuffer.clear();
    m_statusNotifier = new QSocketNotifier(m_statusFd, QSocketNotifier::Read, this);
    connect(m_statusNotifier, &QSocketNotifier::activated, this, &deathDlg::statusArrived);
    m_pidFd = int(::syscall(SYS_pidfd_open, m_pid, 0));
    if (m_pidFd >= 0) {
        m_exitNotifier = new QSocketNotifier(m_pidFd, QSocketNotifier::Read, this);
        connect(m_exitNotifier, &QSocketNotifier::activated, this, &deathDlg::childEnded);
    } else {
        // Kernels without pidfd: look now and then whether the shell is still there.
        m_exitPoll = new QTimer(this);
        m_exitPoll->setInterval(50);
        connect(m_exitPoll, &QTimer::timeout, this, &deathDlg::childEnded);
        m_exitPoll->start();
    }
    return true;
}

// Reads what the shell reported; returns the exit code of the command that
// ended, or -1 when no whole line is in yet.
int deathDlg::readStatus()
{
    char buffer[64];
    for (;;) {
        const ssize_t got = ::read(m_statusFd, buffer, sizeof buffer);
        if (got > 0) {
            m_statusBuffer.append(buffer, got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        break;
    }
    const qsizetype end = m_statusBuffer.indexOf('\n');
    if (end < 0)
        return -1;
    const int code = m_statusBuffer.left(end).toInt();
    m_statusBuffer.remove(0, end + 1);
    return code;
}

void deathDlg::statusArrived()
{
    if (m_pid <= 0 || !m_stepRunning)
        return;
    const int code = readStatus();
    if (code < 0)
        return;
    m_stepRunning = false;
    if (m_killTimer)
        m_killTimer->stop();
    finishStep(W_EXITCODE(code, 0));
    runNext();
}

void deathDlg::childEnded()
{
    if (m_pid <= 0 || !hasEnded(m_pid))
        return;
    // A command that ended just before the shell did has reported it.
    const int code = m_stepRunning ? readStatus() : -1;
    const int status = reap(m_pid);
    releaseChild();
    if (m_stepRunning) {
        m_stepRunning = false;
        finishStep(code >= 0 ? W_EXITCODE(code, 0) : (status == 0 ? W_EXITCODE(1, 0) : status));
    }
    runNext();
}

void deathDlg::releaseChild()
{
    if (m_pid > 0 && m_measure == Measure::Writes)
        m_writtenBefore += writtenBy(QByteArray::number(m_pid));
    delete m_exitNotifier;
    m_exitNotifier = nullptr;
    delete m_statusNotifier;
    m_statusNotifier = nullptr;
    delete m_exitPoll;
    m_exitPoll = nullptr;
    if (m_killTimer)
        m_killTimer->stop();
    if (m_pid > 0)
        noteGroup(m_pid, false);
    for (int *fd : {&m_pidFd, &m_commandFd, &m_statusFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    m_pid = -1;
}

// Ends the shell once its work is done: without a command left it ends at
// once, and whatever a command left behind in its group goes with it.
void deathDlg::endShell()
{
    if (m_pid <= 0)
        return;
    ::close(m_commandFd);
    m_commandFd = -1;
    reap(m_pid);
    releaseChild();
}

void deathDlg::finishStep(int waitStatus)
{
    const Step &step = m_steps[m_current];
    m_outcome.waitStatus = waitStatus;
    if (step.after) {
        const QByteArray report = step.after(waitStatus);
        if (!report.isEmpty())
            writeLog(report);
    }
    if (!commandFailed(waitStatus))
        return;
    m_outcome.failed = true;
    const QByteArray who = printable(step.name.isEmpty() ? QString::fromUtf8(step.command) : step.name);
    if (m_stopping) {
        m_outcome.cancelled = true;
        writeLog(m_texts.logStopped.toUtf8() + who + '\n');
    }
    if (!step.name.isEmpty())
        m_outcome.failedNames.append(step.name);
}

void deathDlg::finishAll()
{
    if (m_finished)
        return;
    m_finished = true;
    endShell();
    if (m_progressTimer)
        m_progressTimer->stop();
    m_counter.reset();
    // Several entries: the log ends with the ones that did not make it.
    if (m_steps.size() > 1) {
        for (const QString &name : m_outcome.failedNames)
            writeLog(m_texts.logFailed.toUtf8() + printable(name) + '\n');
    }
    if (m_logFd >= 0)
        ::close(m_logFd);
    m_logFd = -1;

    hide();

    if (m_outcome.failed && !m_outcome.logPath.isEmpty() && !m_quitting)
        AM_LauncherClient::openDocument(m_outcome.logPath, QString(), true);
}

void deathDlg::writeLog(const QByteArray &bytes)
{
    if (m_logFd >= 0 && !bytes.isEmpty())
        writeAll(m_logFd, bytes);
}

void deathDlg::cancelWork()
{
    if (m_stopping || m_finished)
        return;
    m_stopping = true;
    if (m_pid <= 0 || !m_stepRunning)
        return;
    ::kill(-m_pid, SIGTERM);
    if (!m_killTimer) {
        m_killTimer = new QTimer(this);
        m_killTimer->setSingleShot(true);
        connect(m_killTimer, &QTimer::timeout, this, &deathDlg::escalate);
    }
    m_killTimer->start(KillGraceMs);
}

void deathDlg::escalate()
{
    if (m_pid > 0)
        ::kill(-m_pid, SIGKILL);
}

void deathDlg::stopNow()
{
    if (m_finished || m_steps.isEmpty())
        return;
    m_stopping = true;
    if (m_pid > 0 && m_stepRunning) {
        ::kill(-m_pid, SIGTERM);
        for (int waited = 0; waited < KillGraceMs && !hasEnded(m_pid); waited += 5)
            ::usleep(5000);
        childEnded();
        if (m_pid > 0) {
            // Still there after the grace time.
            ::kill(-m_pid, SIGKILL);
            while (!hasEnded(m_pid))
                ::usleep(1000);
            childEnded();
        }
        return;
    }
    if (!m_outcome.ran) {
        // Never started: nothing ran, and nothing is written.
        m_finished = true;
        m_outcome.cancelled = true;
        hide();
        return;
    }
    runNext();
}

void deathDlg::stopAtQuit()
{
    m_quitting = true;
    stopNow();
}

void deathDlg::leftKey()
{
}

void deathDlg::showProgress()
{
    if (m_current < 0 || m_current >= m_steps.size())
        return;
    const Step &step = m_steps[m_current];
    if (instructText() != step.instruction)
        setInstructText(step.instruction);

    QStringList parts;
    if (m_steps.size() > 1 && !m_texts.entryOf.isEmpty())
        parts << fill(m_texts.entryOf, m_current + 1, m_steps.size());
    if (m_measure == Measure::Writes && m_counter && m_counter->done && m_counter->bytes > 0
        && !m_texts.share.isEmpty()) {
        const qint64 written = m_writtenBefore + (m_pid > 0 ? writtenByGroup(m_pid) : 0);
        // Never 100 while a command still runs, and never going back.
        const int share = int(qMin<qint64>(99, written * 100 / m_counter->bytes));
        m_shownShare = qMax(m_shownShare, share);
        parts << fill(m_texts.share, m_shownShare);
    } else if (m_measure == Measure::Removals && !m_texts.removed.isEmpty()) {
        const FreeSpace now = freeSpace(m_measureFolder);
        if (now.known && now.filesKnown) {
            m_shownRemoved = qMax(m_shownRemoved, now.files - m_freeFilesAtStart);
            parts << fill(m_texts.removed, m_shownRemoved);
        }
    }
    const QString line = parts.join(QStringLiteral(", "));
    if (m_progressLine->text() != line)
        m_progressLine->setText(line);
}
