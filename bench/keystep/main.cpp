// A key step as the user feels it: the time from a key sent through XTest to
// the first damage of the program's window, on a real X server (Xvfb), for
// 1,000 Down presses and 1,000 Page Down presses in a list of 100,000 rows,
// with the percentiles. The peer, measured in the same run, is a bare Qt
// Widgets window whose one label counts the keys (bench_minimal --text
// --keys): what one repaint through Qt and the X server costs at the least.
// Prints each figure and the ratios; exits 0.
//
//   bench/keystep/run.sh            (starts Xvfb, builds, runs this)
//   DISPLAY=:N build/bin/bench_keystep [--presses N] [--entries N]

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace {

// Reads the monotonic clock, which a change of the system time does not move. Only the difference
// between two calls means anything.
double nowMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The benchmark looks for the programs it starts beside its own executable, so the working
// directory does not matter.
std::string folderOfExecutable()
{
    char path[PATH_MAX];
    // readlink() writes no terminating null, so one byte stays free for the one set below.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = 0;
    std::string s(path);
    return s.substr(0, s.rfind('/'));
}

// `entries` entries, one in ten a folder, in a fresh folder under `base`.
bool makeFolder(const std::string &path, int entries)
{
    // mkdir() also fails when the folder exists, so the entry count is never mixed with older
    // contents.
    if (mkdir(path.c_str(), 0755) != 0)
        return false;
    static const char *words[] = {"Report", "photo", "Song", "notes", "Backup", "draft", "video", "Letter"};
    for (int i = 0; i < entries; ++i) {
        // The index keeps every name unique, while the word changes from one entry to the next: 0
        // gives Report_0, 1 gives Letter_1 and 3 gives draft_3, which the test below makes a
        // folder.
        const std::string name = path + "/" + words[(i * 7) % 8] + "_" + std::to_string(i);
        if (i % 10 == 3) {
            if (mkdir(name.c_str(), 0755) != 0)
                return false;
        } else {
            const int fd = open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
            if (fd < 0)
                return false;
            close(fd);
        }
    }
    return true;
}

// A pid of -1 means no running program. err is the read end of the pipe on the program's stderr,
// or -1 without one.
struct Program {
    pid_t pid = -1;
    int err = -1;
};

// Starts the program with the first-paint report on and waits for it.
Program start(const std::vector<std::string> &args, const std::vector<std::string> &extraEnv)
{
    Program program;
    // The benchmark's own settings go in first, and an inherited variable is added only if its
    // name is not there yet. An inherited QT_QPA_PLATFORM therefore cannot replace the xcb set
    // here.
    std::vector<std::string> env = extraEnv;
    env.push_back("HANDSET_REPORT_FIRST_PAINT=1");
    env.push_back("QT_QPA_PLATFORM=xcb");
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        // The name keeps its equals sign, so a variable whose name merely begins like another one
        // does not count as the same.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        if (std::none_of(env.begin(), env.end(), [&](const std::string &own) { return own.rfind(name, 0) == 0; }))
            env.push_back(entry);
    }
    // These arrays point into the strings of env and owned, so neither vector may change between
    // here and the spawn.
    std::vector<char *> envp, argv;
    for (std::string &e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    std::vector<std::string> owned = args;
    for (std::string &a : owned)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the started program. The copy that dup2 makes on
    // descriptor 2 lacks that flag and survives.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return program;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    const int spawned = posix_spawn(&program.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, read() returns 0 once the program has exited. Left open,
    // it would keep the loop below waiting for its full minute.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        program.pid = -1;
        return program;
    }
    std::string output;
    const double until = nowMs() + 60000;
    // The whole output is searched after each read, so a report split over two chunks is still
    // found. The 500 ms limit on poll() lets the loop check its deadline when the program stays
    // silent.
    while (nowMs() < until && output.find("handset: first paint") == std::string::npos) {
        pollfd p = {fds[0], POLLIN, 0};
        if (poll(&p, 1, 500) <= 0)
            continue;
        char chunk[4096];
        const ssize_t got = read(fds[0], chunk, sizeof chunk);
        if (got <= 0)
            break;
        output.append(chunk, size_t(got));
    }
    // The read end stays open while the program runs, because a later write to a pipe without a
    // reader would raise SIGPIPE in it. stop() closes it.
    program.err = fds[0];
    if (output.find("handset: first paint") == std::string::npos) {
        std::printf("%s did not report its first paint: %s\n", args[0].c_str(), output.c_str());
        kill(program.pid, SIGKILL);
        waitpid(program.pid, nullptr, 0);
        program.pid = -1;
    }
    return program;
}

// Kills the program and reaps it, so that no zombie is left behind. Resetting the struct makes a
// second call do nothing.
void stop(Program &program)
{
    if (program.pid > 0) {
        kill(program.pid, SIGKILL);
        waitpid(program.pid, nullptr, 0);
    }
    if (program.err >= 0)
        close(program.err);
    program = Program();
}

// The program's viewable top-level window, by its _NET_WM_PID.
Window windowOf(Display *display, pid_t pid)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    // The window may not be mapped yet, so the search repeats up to 100 times with 20 ms between
    // tries, about two seconds in all. It looks only at direct children of the root window and
    // returns 0 when none matches.
    for (int attempt = 0; attempt < 100; ++attempt) {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
        for (unsigned i = 0; i < count && !found; ++i) {
            Atom type;
            int format;
            unsigned long items, after;
            unsigned char *data = nullptr;
            // Xlib hands out 32-bit properties as an array of unsigned long, even where a long has
            // 64 bits, hence the cast. A window without the property yields no items, so the count
            // is checked before the value is read.
            if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &data) == Success && data && items == 1
                && pid_t(*reinterpret_cast<unsigned long *>(data)) == pid) {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                    found = children[i];
            }
            if (data)
                XFree(data);
        }
        if (children)
            XFree(children);
        if (found)
            return found;
        usleep(20000);
    }
    return 0;
}

// Each press adds either one time to ms or one to missed, so the two together make up the number
// of presses.
struct Steps {
    std::vector<double> ms;
    int missed = 0;
};

// Waits until no damage comes for `quietMs`, subtracting what comes.
void drain(Display *display, Damage damage, int damageEvent, double quietMs)
{
    // Each damage event restarts the quiet period: with quietMs at 200, an event after 150 ms
    // moves the earliest return to 350 ms.
    double last = nowMs();
    while (nowMs() - last < quietMs) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == damageEvent + XDamageNotify) {
                XDamageSubtract(display, damage, None, None);
                last = nowMs();
            }
        }
        pollfd p = {ConnectionNumber(display), POLLIN, 0};
        // Waiting at most 1 ms at a time keeps the check of the quiet period close to its limit.
        poll(&p, 1, 1);
    }
}

// Presses the key one step at a time and times each until its first damage event. The window is
// left still between steps, so that late drawing from one is not taken for the answer to the next.
Steps pressKeys(Display *display, Window window, KeySym key, int presses, int damageEvent)
{
    Steps steps;
    // In this mode the server reports only when the damage region turns from empty to non-empty.
    // The region must be subtracted after each report, or no further event arrives.
    const Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    // XTest keys go to whichever window has the focus, so it is set first, and XSync waits until
    // the server has handled the request. The drain then absorbs any drawing that the focus change
    // causes.
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    drain(display, damage, damageEvent, 200);
    const KeyCode code = XKeysymToKeycode(display, key);
    for (int i = 0; i < presses; ++i) {
        const double sent = nowMs();
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        // Xlib buffers requests, so without the flush the keys could sit in this process while the
        // clock runs.
        XFlush(display);
        bool damaged = false;
        while (!damaged && nowMs() - sent < 1000) {
            while (!damaged && XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == damageEvent + XDamageNotify) {
                    steps.ms.push_back(nowMs() - sent);
                    damaged = true;
                }
            }
            if (!damaged) {
                pollfd p = {ConnectionNumber(display), POLLIN, 0};
                // poll() returns as soon as the server sends something, so the 5 ms limit does not
                // round the measured times.
                poll(&p, 1, 5);
            }
        }
        if (!damaged)
            ++steps.missed;
        // This empties the region after the event taken above, so that drain() can see the
        // remaining damage of the same step.
        XDamageSubtract(display, damage, None, None);
        // The rest of the frame, so that the next step starts from a still window.
        drain(display, damage, damageEvent, 3);
    }
    XDamageDestroy(display, damage);
    XSync(display, False);
    return steps;
}

// Takes the value at that share of the sorted list: for p50 of 1,000 values it is index 500. The
// index is capped at the last element, and an empty list gives -1. The vector is passed by value
// because it gets sorted.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t i = std::min(values.size() - 1, size_t(p / 100.0 * double(values.size())));
    return values[i];
}

// A value of -1 means nothing was measured, which main() tests before it prints ratios.
struct Summary {
    double p50 = -1, p90 = -1, p99 = -1, worst = -1;
};

// The number of presses printed counts only those that brought damage; the missed ones get a line
// of their own.
Summary report(const std::string &what, const Steps &steps, const char *target)
{
    Summary s;
    s.p50 = percentile(steps.ms, 50);
    s.p90 = percentile(steps.ms, 90);
    s.p99 = percentile(steps.ms, 99);
    s.worst = steps.ms.empty() ? -1 : *std::max_element(steps.ms.begin(), steps.ms.end());
    std::printf("%s, %zu presses: median %.3f ms, p90 %.3f ms, p99 %.3f ms, worst %.3f ms%s%s\n", what.c_str(),
                steps.ms.size(), s.p50, s.p90, s.p99, s.worst, target ? " " : "", target ? target : "");
    if (steps.missed)
        std::printf("%s: %d presses brought no damage within 1 s\n", what.c_str(), steps.missed);
    std::fflush(stdout);
    return s;
}

// A ratio of 2 means twice the peer's time. main() calls this only when both programs have a Down
// median above zero.
void ratios(const std::string &what, const Summary &a, const Summary &peer)
{
    std::printf("%s / peer: median %.3f, p99 %.3f, worst %.3f\n", what.c_str(), a.p50 / peer.p50, a.p99 / peer.p99,
                a.worst / peer.worst);
}

}

int main(int argc, char **argv)
{
    int presses = 1000;
    int entries = 100000;
    for (int i = 1; i < argc; ++i) {
        // An option given last, without its number, falls through to the usage message.
        if (!std::strcmp(argv[i], "--presses") && i + 1 < argc)
            presses = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--entries") && i + 1 < argc)
            entries = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: bench_keystep [--presses N] [--entries N]\n");
            return 2;
        }
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_keystep: no X display (DISPLAY=%s); bench/keystep/run.sh starts Xvfb\n",
                     getenv("DISPLAY") ? getenv("DISPLAY") : "");
        // The status is 0, so a script that checks it does not take a missing display for a failed
        // benchmark.
        return 0;
    }
    int damageEvent = 0, damageError = 0, major = 0, minor = 0, xtestEvent = 0, xtestError = 0;
    // The server assigns event numbers at run time, so damageEvent is a base to which
    // XDamageNotify is added wherever events are compared.
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)
        || !XTestQueryExtension(display, &xtestEvent, &xtestError, &major, &minor)) {
        std::fprintf(stderr, "bench_keystep: the X server lacks XTest or DAMAGE\n");
        return 0;
    }
    // mkdtemp() writes the final name into this array, so it cannot be a string literal.
    char templ[] = "/tmp/bench_keystep-XXXXXX";
    if (!mkdtemp(templ)) {
        std::fprintf(stderr, "bench_keystep: no temporary folder\n");
        return 1;
    }
    const std::string root = templ;
    const std::string folder = root + "/list";
    const std::string handset = root + "/handset";
    mkdir(handset.c_str(), 0755);
    const double made = nowMs();
    if (!makeFolder(folder, entries)) {
        std::fprintf(stderr, "bench_keystep: cannot make %s: %s\n", folder.c_str(), std::strerror(errno));
        return 1;
    }
    std::printf("bench_keystep: DISPLAY=%s, folder of %d entries made in %.0f ms\n", getenv("DISPLAY"), entries,
                nowMs() - made);
    std::printf("Each step: from the key sent through XTest until the first damage event of the program's window "
                "(whole programs on the X server; the peer is measured the same way)\n");
    const std::string bin = folderOfExecutable();
    const std::vector<std::string> env = {"EZX_ROOT=" + handset};

    struct Case {
        std::string name;
        std::vector<std::string> args;
        Summary down, page;
    };
    // The order matters: the ratios below take the first case as the peer and the second as the
    // program compared with it.
    std::vector<Case> cases = {
        {"bare Qt window, one label counting keys", {bin + "/bench_minimal", "--text", "--keys"}, {}, {}},
        {"filemanager, " + std::to_string(entries + 1) + " rows", {bin + "/filemanager", folder}, {}, {}},
    };
    for (Case &c : cases) {
        Program program = start(c.args, env);
        // A program that fails to start keeps its summaries at -1, which suppresses the ratios
        // while the other case still runs.
        if (program.pid < 0)
            continue;
        const Window window = windowOf(display, program.pid);
        if (!window) {
            std::printf("%s: no window found\n", c.name.c_str());
            stop(program);
            continue;
        }
        c.down = report("Down, " + c.name, pressKeys(display, window, XK_Down, presses, damageEvent),
                        c.args[0].find("filemanager") != std::string::npos ? "(target p99 < 1 ms, worst < 4 ms)"
                                                                            : nullptr);
        c.page = report("Page Down, " + c.name, pressKeys(display, window, XK_Page_Down, presses, damageEvent),
                        c.args[0].find("filemanager") != std::string::npos ? "(target p99 < 1 ms, worst < 4 ms)"
                                                                            : nullptr);
        stop(program);
    }
    if (cases[0].down.p50 > 0 && cases[1].down.p50 > 0) {
        ratios("Down, " + cases[1].name, cases[1].down, cases[0].down);
        ratios("Page Down, " + cases[1].name, cases[1].page, cases[0].page);
    }
    XCloseDisplay(display);
    // Both programs have been stopped by now, so none of them still uses the folder.
    std::string remove = "rm -rf '" + root + "'";
    if (std::system(remove.c_str()) != 0)
        std::fprintf(stderr, "bench_keystep: could not remove %s\n", root.c_str());
    return 0;
}
