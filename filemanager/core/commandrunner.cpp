#include "commandrunner.h"

#include "shellprocess.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How long a stopped command may take to end on SIGTERM before it gets SIGKILL.
const int KillGraceMs = 1000;

}

CommandRunner::CommandRunner(const QList<Step> &steps, QObject *parent)
    : QObject(parent)
    , m_steps(steps)
{
}

CommandRunner::~CommandRunner()
{
    stopNow();
}

bool CommandRunner::commandFailed(int waitStatus)
{
    return waitStatus == -1 || !WIFEXITED(waitStatus) || WEXITSTATUS(waitStatus) != 0;
}

void CommandRunner::setAfterCommand(AfterCommand after)
{
    if (!m_steps.isEmpty())
        m_steps.first().after = std::move(after);
}

void CommandRunner::start()
{
    if (m_steps.isEmpty() || m_outcome.ran || m_finished)
        return;
    m_outcome.ran = true;

    // A log that can't be written never stops the commands: they run all the
    // same, and the caller tells the user when one fails.
    m_log.open();
    m_outcome.logPath = m_log.path();
    m_outcome.logError = m_log.error();
    emit started();

    if (m_stopping) {
        // Cancelled before anything started.
        m_outcome.cancelled = true;
        logNotRun(0);
        finishAll();
        return;
    }
    runNext();
}

void CommandRunner::runNext()
{
    while (++m_current < m_steps.size()) {
        if (m_stopping)
            break;
        if (startStep())
            return;
        // Work of the program's own, with no command to run.
        const Step &step = m_steps[m_current];
        finishStep(step.command.isEmpty() && step.complete ? 0 : -1);
    }
    if (m_stopping && m_current < m_steps.size()) {
        m_outcome.cancelled = true;
        m_outcome.failed = true;
        logNotRun(m_current);
    }
    finishAll();
}

void CommandRunner::logNotRun(int from)
{
    for (int i = from; i < m_steps.size(); ++i)
        m_log.writeLine(m_logTexts.notRun, who(m_steps[i]));
}

QString CommandRunner::who(const Step &step) const
{
    return step.name.isEmpty() ? QString::fromUtf8(step.command) : step.name;
}

bool CommandRunner::startStep()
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
    ShellProcess::sendAll(m_commandFd, script);
    return true;
}

bool CommandRunner::startShell()
{
    m_pid = ShellProcess::spawn(m_log.fd(), &m_commandFd, &m_statusFd, &m_watchFd, &m_watcher);
    if (m_pid <= 0) {
        m_pid = -1;
        return false;
    }
    ShellProcess::noteGroup(m_pid);
    m_statusBuffer.clear();
    m_statusNotifier = new QSocketNotifier(m_statusFd, QSocketNotifier::Read, this);
    connect(m_statusNotifier, &QSocketNotifier::activated, this, &CommandRunner::statusArrived);
    m_pidFd = int(::syscall(SYS_pidfd_open, m_pid, 0));
    if (m_pidFd >= 0) {
        m_exitNotifier = new QSocketNotifier(m_pidFd, QSocketNotifier::Read, this);
        connect(m_exitNotifier, &QSocketNotifier::activated, this, &CommandRunner::childEnded);
    } else {
        // Kernels without pidfd: look now and then whether the shell is still there.
        m_exitPoll = new QTimer(this);
        m_exitPoll->setInterval(50);
        connect(m_exitPoll, &QTimer::timeout, this, &CommandRunner::childEnded);
        m_exitPoll->start();
    }
    return true;
}

// Reads what the shell reported; returns the exit code of the command that
// ended, or -1 when no whole line is in yet.
int CommandRunner::readStatus()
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

void CommandRunner::statusArrived()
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

void CommandRunner::childEnded()
{
    if (m_pid <= 0 || !ShellProcess::hasEnded(m_pid))
        return;
    // A command that ended just before the shell did has reported it.
    const int code = m_stepRunning ? readStatus() : -1;
    // Told before the reaping: what the shell wrote can be read off it only
    // while it is still there, if only as a zombie.
    emit shellEnded(m_pid);
    const int status = ShellProcess::reap(m_pid, m_watcher);
    releaseChild();
    if (m_stepRunning) {
        m_stepRunning = false;
        finishStep(code >= 0 ? W_EXITCODE(code, 0) : (status == 0 ? W_EXITCODE(1, 0) : status));
    }
    runNext();
}

void CommandRunner::releaseChild()
{
    delete m_exitNotifier;
    m_exitNotifier = nullptr;
    delete m_statusNotifier;
    m_statusNotifier = nullptr;
    delete m_exitPoll;
    m_exitPoll = nullptr;
    if (m_killTimer)
        m_killTimer->stop();
    if (m_pid > 0)
        ShellProcess::forgetGroup(m_pid);
    for (int *fd : {&m_pidFd, &m_commandFd, &m_statusFd, &m_watchFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    m_pid = -1;
    m_watcher = -1;
}

// Ends the shell once its work is done: without a command left it ends at
// once, and whatever a command left behind in its group goes with it.
void CommandRunner::endShell()
{
    if (m_pid <= 0)
        return;
    ::close(m_commandFd);
    m_commandFd = -1;
    emit shellEnded(m_pid);
    ShellProcess::reap(m_pid, m_watcher);
    releaseChild();
}

void CommandRunner::finishStep(int waitStatus)
{
    const Step &step = m_steps[m_current];
    if (step.complete) {
        QByteArray lines;
        waitStatus = step.complete(waitStatus, &lines);
        if (!lines.isEmpty())
            m_log.write(lines);
    }
    m_outcome.waitStatus = waitStatus;
    if (step.after) {
        const QByteArray report = step.after(waitStatus);
        if (!report.isEmpty())
            m_log.write(report);
    }
    if (!commandFailed(waitStatus))
        return;
    m_outcome.failed = true;
    if (m_stopping) {
        m_outcome.cancelled = true;
        m_log.writeLine(m_logTexts.stopped, who(step));
    }
    if (!step.name.isEmpty())
        m_outcome.failedNames.append(step.name);
}

void CommandRunner::finishAll()
{
    if (m_finished)
        return;
    m_finished = true;
    endShell();
    // Several entries: the log ends with the ones that did not make it.
    if (m_steps.size() > 1) {
        for (const QString &name : m_outcome.failedNames)
            m_log.writeLine(m_logTexts.failed, name);
    }
    m_log.close();
    emit finished();
}

void CommandRunner::cancel()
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
        connect(m_killTimer, &QTimer::timeout, this, &CommandRunner::escalate);
    }
    m_killTimer->start(KillGraceMs);
}

void CommandRunner::escalate()
{
    if (m_pid > 0)
        ::kill(-m_pid, SIGKILL);
}

void CommandRunner::stopNow()
{
    if (m_finished || m_steps.isEmpty())
        return;
    m_stopping = true;
    if (m_pid > 0 && m_stepRunning) {
        ::kill(-m_pid, SIGTERM);
        for (int waited = 0; waited < KillGraceMs && !ShellProcess::hasEnded(m_pid); waited += 5)
            ::usleep(5000);
        childEnded();
        if (m_pid > 0) {
            // Still there after the grace time.
            ::kill(-m_pid, SIGKILL);
            while (!ShellProcess::hasEnded(m_pid))
                ::usleep(1000);
            childEnded();
        }
        return;
    }
    if (!m_outcome.ran) {
        // Never started: nothing ran, and nothing is written.
        m_finished = true;
        m_outcome.cancelled = true;
        emit finished();
        return;
    }
    runNext();
}
