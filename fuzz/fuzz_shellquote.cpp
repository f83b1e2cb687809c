// Whatever bytes a path holds, the shell takes the quoted form literally:
// "printf %s <quoted>" run by /bin/sh prints exactly those bytes and succeeds.
// The input is the byte string; NUL bytes, which no path or argument can
// hold, are dropped.

#include "fuzzsupport.h"
#include "shellquote.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Each input becomes a printf command built with Handset::shellQuote and run by a real /bin/sh,
// whose output must match the input byte for byte. runShell starts the child with stdout and
// stderr on pipes, drains both until they close, then reaps the child and returns a Result. The
// entry point judges that Result and calls fail, which aborts, on any mismatch.
extern char **environ;

using FuzzSupport::fail;
using FuzzSupport::visible;

namespace {

struct Result {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Result runShell(const QByteArray &command)
{
    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
        fail("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The pipe ends themselves close on exec; the copies made here on 1 and 2 do not, so the shell
    // keeps just those.
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    char sh[] = "sh";
    char dashC[] = "-c";
    QByteArray script = command;
    char *argv[] = {sh, dashC, script.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (spawned != 0)
        fail("cannot start /bin/sh");

    Result result;
    // Both pipes are polled together: reading one to its end first could block for ever while the
    // shell waits for room in the other. End of file can come only because our own write ends are
    // closed by now.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    QByteArray *sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            fail("poll");
        }
        for (int i = 0; i < 2; ++i) {
            // A hang-up also leads to a read, since data may still be in the pipe; the read that
            // returns 0 ends it.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[65536];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ::close(fds[i].fd);
                // poll ignores a negative descriptor, so a finished pipe no longer wakes the loop.
                fds[i].fd = -1;
                --open;
            } else {
                sinks[i]->append(buffer, n);
            }
        }
    }
    while (::waitpid(pid, &result.status, 0) < 0) {
        if (errno != EINTR)
            fail("waitpid");
    }
    return result;
}

}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::keepReportChannel();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    bytes.replace('\0', QByteArray());
    // One argument of the kernel holds at most 128 KiB.
    if (bytes.size() > 32 * 1024)
        return 0;
    const QByteArray command = "printf %s " + Handset::shellQuote(bytes);
    const Result r = runShell(command);
    const QByteArray what = "bytes " + visible(bytes) + "\ncommand " + visible(command) + "\nprinted "
        + visible(r.out) + "\nstderr " + visible(r.err);
    // The raw wait status holds an exit code only if WIFEXITED says so; death by a signal fails
    // here too.
    if (!WIFEXITED(r.status) || WEXITSTATUS(r.status) != 0)
        fail("the shell failed", what + "\nstatus " + QByteArray::number(r.status));
    if (r.out != bytes || !r.err.isEmpty())
        fail("the shell printed other bytes", what);
    return 0;
}
