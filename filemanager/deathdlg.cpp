#include "deathdlg.h"

#include "am_launcherclient.h"
#include "execlog.h"

#include <QCoreApplication>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// sh -c command, with no standard input and both output streams on outputFd,
// as system() would run it; returns the wait status, or -1 when the shell
// could not be started. The commands get no standard input: started from a
// terminal, mv would ask there before replacing a write-protected file, and
// wait for an answer that nobody sees while the whole program stands still.
int runShell(const QByteArray &command, int outputFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outputFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
        posix_spawn_file_actions_adddup2(&actions, outputFd, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    char shell[] = "sh";
    char dashC[] = "-c";
    QByteArray text = command;
    char *argv[] = {shell, dashC, text.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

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

}

deathDlg::deathDlg(const QString &title, const QString &instruction, const char *command)
    : ZPopup(1, nullptr, nullptr, true, 0, 0)
{
    setTitle(title);
    setInstructText(instruction);
    if (!command || !*command)
        return;
    this->command = QByteArray(command);
    setTitleIcon(QStringLiteral("recur_enable_pop.bmp"));
    hide();
    show();
    QTimer::singleShot(10, this, SLOT(system_exec()));
}

deathDlg::~deathDlg() = default;

QString deathDlg::execLogPath()
{
    return ExecLog::path();
}

bool deathDlg::commandFailed(int waitStatus)
{
    return waitStatus == -1 || !WIFEXITED(waitStatus) || WEXITSTATUS(waitStatus) != 0;
}

void deathDlg::system_exec()
{
    if (command.isEmpty() || m_outcome.ran)
        return;

    // The shell blocks the event loop until it ends, so the popup has to be
    // on the screen before it starts, not after.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    std::printf("Debug: system(%s)\n", command.constData());
    std::fflush(stdout);

    // A log that can't be written never stops the command: it runs all the
    // same, and the caller tells the user when it fails.
    const ExecLog::Opened log = ExecLog::openForCommand();
    m_outcome.ran = true;
    m_outcome.logPath = log.path;
    m_outcome.logError = log.error;
    m_outcome.waitStatus = runShell(command, log.fd);
    m_outcome.failed = commandFailed(m_outcome.waitStatus);
    if (m_after) {
        const QByteArray report = m_after(m_outcome.waitStatus);
        if (log.fd >= 0 && !report.isEmpty())
            writeAll(log.fd, report);
    }
    if (log.fd >= 0)
        ::close(log.fd);

    hide();

    if (m_outcome.failed && !m_outcome.logPath.isEmpty())
        AM_LauncherClient::openDocument(m_outcome.logPath, QString(), true);
}
