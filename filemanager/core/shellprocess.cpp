#include "shellprocess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace ShellProcess {

namespace {

// The groups of the shells running now.
pid_t liveGroups[8] = {};

void killLiveGroups()
{
    for (pid_t &group : liveGroups) {
        if (group > 0)
            ::kill(-group, SIGKILL);
        group = 0;
    }
}

void setGroup(pid_t group, bool live)
{
    static const bool registered = std::atexit(killLiveGroups) == 0;
    (void)registered;
    for (pid_t &slot : liveGroups) {
        if (live ? slot == 0 : slot == group) {
            slot = live ? group : 0;
            return;
        }
    }
}

// The shell and its watcher start with no signal blocked or ignored that the
// program blocks or ignores, in the given process group (0: a group of its own).
void initAttributes(posix_spawnattr_t *attributes, pid_t group)
{
    posix_spawnattr_init(attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGCHLD})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(attributes, &none);
    posix_spawnattr_setsigdefault(attributes, &defaults);
    posix_spawnattr_setpgroup(attributes, group);
    posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

// The watcher joins the shell's group and reads a pipe whose other end only
// the program holds: a read gets nothing but the end of the pipe, when the
// program is gone however it ended, and then it kills the group, itself
// included. Being in the group, it can't hit a group whose number was
// reused; being the program's child, it is reaped with the shell and leaves
// no zombie in the group.
pid_t spawnWatcher(pid_t group, int readEnd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, readEnd, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    initAttributes(&attributes, group);
    char shell[] = "sh";
    char dashC[] = "-c";
    char script[] = "read line; kill -9 0";
    char *argv[] = {shell, dashC, script, nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

}

// One shell for all the commands of a run, so that an entry costs a fork
// and an exec in the shell, as in a shell loop, not a new shell each.
pid_t spawn(int outputFd, int *commandFd, int *statusFd, int *watchFd, pid_t *watcher)
{
    int commands[2];
    int status[2];
    int watch[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, commands) != 0)
        return -1;
    if (::pipe2(status, O_CLOEXEC) != 0) {
        ::close(commands[0]);
        ::close(commands[1]);
        return -1;
    }
    if (::pipe2(watch, O_CLOEXEC) != 0) {
        for (int fd : {commands[0], commands[1], status[0], status[1]})
            ::close(fd);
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
    initAttributes(&attributes, 0);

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
        ::close(watch[0]);
        ::close(watch[1]);
        return -1;
    }
    *watcher = spawnWatcher(pid, watch[0]);
    ::close(watch[0]);
    *watchFd = watch[1];
    ::fcntl(status[0], F_SETFL, O_NONBLOCK);
    *commandFd = commands[0];
    *statusFd = status[0];
    return pid;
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

bool hasEnded(pid_t pid)
{
    siginfo_t info{};
    while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
        if (errno != EINTR)
            return true;
    }
    return info.si_pid == pid;
}

// What is left in the group of an ended shell was left behind by a shell
// killed from outside; it goes, so no command runs on unseen.
int reap(pid_t pid, pid_t watcher)
{
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            status = -1;
            break;
        }
    }
    if (watcher > 0) {
        // Killed with the group if it had joined it, else now.
        ::kill(watcher, SIGKILL);
        while (::waitpid(watcher, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    for (int i = 0; i < 100 && ::kill(-pid, 0) == 0; ++i)
        ::usleep(2000);
    return status;
}

void noteGroup(pid_t group)
{
    setGroup(group, true);
}

void forgetGroup(pid_t group)
{
    setGroup(group, false);
}

}
