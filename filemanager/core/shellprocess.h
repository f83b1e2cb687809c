#pragma once

#include <QByteArray>

#include <sys/types.h>

// The one /bin/sh behind a run of commands, as a child in a process group of
// its own, and what it takes to end it without leaving anything behind.
namespace ShellProcess {

// Starts the shell. It reads its commands from *commandFd and reports each
// one's exit code on fd 3, read here from *statusFd (non-blocking). Both its
// output streams go to outputFd (/dev/null when it is -1). The shell leads
// the group that Cancel ends, the shell and all it started. -1 when it
// could not be started. The group ends with the program however it ends,
// SIGKILL included: a watcher in it (*watcher, -1 when it could not be
// started), a child of the program, waits on a pipe whose other end only
// the program holds (*watchFd), and kills the group when that end closes.
pid_t spawn(int outputFd, int *commandFd, int *statusFd, int *watchFd, pid_t *watcher);

// Sends every byte, without SIGPIPE when the shell is gone.
bool sendAll(int fd, const QByteArray &bytes);

// Whether the child has ended, without reaping it: while it is unreaped its
// number can't be reused, so its group can still be signalled safely.
bool hasEnded(pid_t pid);

// Reaps the ended shell and returns its wait status (-1 when it can't be
// had). Whatever is still in its group goes too, the watcher reaped with it.
int reap(pid_t pid, pid_t watcher);

// The groups running now: a program that ends through exit() without
// unwinding (the display gone, say) kills the groups still noted.
void noteGroup(pid_t group);
void forgetGroup(pid_t group);

}
