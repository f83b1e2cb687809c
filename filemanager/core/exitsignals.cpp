/*
 * A signal handler writes one byte to a pipe, and a socket notifier on the pipe's other end quits
 * the event loop from ordinary code.
 */
#include "exitsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ExitSignals {

namespace {

int wakeFd = -1;

void onSignal(int)
{
    const char byte = 1;
    // Nothing else is safe in a signal handler; the loop does the rest.
    [[maybe_unused]] const ssize_t wrote = ::write(wakeFd, &byte, 1);
}

}

void quitOnSignals()
{
    int fds[2];
    // A second call finds wakeFd set and changes nothing.
    if (wakeFd >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    wakeFd = fds[1];
    auto *notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [fd = fds[0]] {
        char bytes[16];
        // Emptied, or the notifier would fire again; the non-blocking read ends the loop once
        // nothing is left.
        while (::read(fd, bytes, sizeof bytes) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

}
