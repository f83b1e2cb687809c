/*
 * Starts a program with its standard error on a pipe, times it until the first-paint line arrives
 * there, reads its peak memory and then kills it. The time and the memory are filled in only when
 * that line was seen. The output keeps whatever was read up to then, or a message when the program
 * could not be started.
 */
#include "bench.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace Bench {

namespace {

const char Report[] = "handset: first paint\n";

// The process's own high-water mark of resident memory, in MiB.
double peakMiB(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // "VmHWM:   51200 kB" leaves "51200" after the cut and the split, which gives 50 MiB.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

}

Start startToFirstPaint(const QString &program, const QStringList &args, const QStringList &environment)
{
    Start start;
    QByteArrayList env = {"HANDSET_REPORT_FIRST_PAINT=1"};
    for (const QString &entry : environment)
        env << entry.toUtf8();
    for (char **e = environ; *e; ++e) {
        const QByteArray entry(*e);
        // The name keeps its "=", so PATH= does not match PATHX=. An inherited variable is added
        // only if the list has none of that name, which lets the caller's entries win.
        const QByteArray name = entry.left(entry.indexOf('=') + 1);
        if (!std::any_of(env.begin(), env.end(), [&](const QByteArray &own) { return own.startsWith(name); }))
            env << entry;
    }
    std::vector<char *> envp;
    for (QByteArray &entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    QByteArrayList arguments = {QFile::encodeName(program)};
    for (const QString &arg : args)
        arguments << QFile::encodeName(arg);
    std::vector<char *> argv;
    for (QByteArray &arg : arguments)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    // Close-on-exec leaves the child only the copy on descriptor 2. Once the parent's write end is
    // closed as well, an exiting child ends the read loop instead of running out the time limit.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return start;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);

    QElapsedTimer timer;
    timer.start();
    pid_t pid = -1;
    // Unlike posix_spawnp, this does not search PATH, so the program must be given as a path.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        start.output = "cannot start " + arguments[0];
        return start;
    }
    bool reported = false;
    while (!reported && timer.elapsed() < 30000) {
        // Waits a second at most, so that a silent program still meets the 30-second limit.
        pollfd fd = {pipeFds[0], POLLIN, 0};
        if (::poll(&fd, 1, 1000) <= 0)
            continue;
        char chunk[4096];
        const ssize_t got = ::read(pipeFds[0], chunk, sizeof chunk);
        if (got <= 0)
            break;
        start.output.append(chunk, got);
        // Searches all the output so far, since the line can be split between two reads or follow
        // other messages.
        reported = start.output.contains(Report);
    }
    if (reported) {
        start.ms = msSince(timer);
        // Must come before the kill: a dead process no longer shows its memory figures in /proc.
        start.peakMiB = peakMiB(pid);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(pipeFds[0]);
    // The next start must not pay for this one's teardown.
    ::usleep(50000);
    return start;
}

}
