/*
 * Times the peers that a folder listing is compared with: a command run to its end with standard
 * output discarded, and a QFileSystemModel filling a QListView until the complete rows are
 * painted. The ls timing is commandMs with one option and the folder as arguments. The results are
 * wall-clock milliseconds, and -1 stands for a run that failed or took too long.
 */
#include "bench.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileSystemModel>
#include <QListView>
#include <QTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace Bench {

double commandMs(const QString &program, const QStringList &args)
{
    QByteArrayList arguments = {QFile::encodeName(program)};
    for (const QString &arg : args)
        arguments << QFile::encodeName(arg);
    std::vector<char *> argv;
    // The pointers go into the byte arrays themselves, so the list must stay alive and unchanged
    // until the spawn.
    for (QByteArray &arg : arguments)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    int status = 0;
    if (spawned == 0)
        ::waitpid(pid, &status, 0);
    const double ms = msSince(timer);
    posix_spawn_file_actions_destroy(&actions);
    // A command that ran but exited with, say, 2, or died from a signal, gives -1 too.
    return spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double lsMs(const QString &folder, const char *option)
{
    return commandMs(QStringLiteral("ls"), {QString::fromLatin1(option), folder});
}

double fileSystemModelMs(const QString &folder, int entries)
{
    QListView view;
    view.resize(240, 320);
    QFileSystemModel model;
    // The same entries as the listing shows: hidden ones too, no "." and "..".
    model.setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::AllDirs | QDir::Hidden);
    view.setModel(&model);
    view.show();
    PaintWatch watch(view.viewport());
    settle(watch, -1);
    // Wakes the loop while the model's thread is between batches.
    QTimer wake;
    wake.start(5);

    // Starts only after the empty view has been shown, so creating the window is not counted.
    QElapsedTimer timer;
    timer.start();
    const QModelIndex root = model.setRootPath(folder);
    view.setRootIndex(root);
    // With fewer rows in the folder than entries, this runs until the 60-second limit.
    while (model.rowCount(root) < entries) {
        if (model.canFetchMore(root))
            model.fetchMore(root);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (timer.elapsed() > 60000)
            return -1;
    }
    wake.stop();
    // Taken before update(), so that the paint of the full list can be told from earlier ones.
    const int paints = watch.count();
    view.viewport()->update();
    if (!settle(watch, paints))
        return -1;
    return msSince(timer);
}

}
