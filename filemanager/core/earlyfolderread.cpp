/*
 * One folder reading runs on a thread of its own and meets its taker through a single process-wide
 * state. start() must come first; then the reading and handOver() may finish in either order, and
 * under the lock the later of the two finds what the other left, a result or a callback, and
 * delivers. The thread then runs the task left over from the reading, and waits for runAfter() or
 * a cancel before it ends.
 */
#include "earlyfolderread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace {

struct Reading {
    QString path;
    QString nameFilter;
    FolderListing::Entries entries = FolderListing::FoldersAndFiles;
    std::atomic_bool cancel{false};
    std::mutex lock;
    bool offered = false;
    std::optional<FolderListing::CompactListing> result;
    EarlyFolderRead::Delivery deliver;
    // The task runAfter() gives, and whether it was given (an empty one
    // too, which lets the thread end).
    std::function<void()> after;
    bool afterGiven = false;
    std::condition_variable afterChanged;
    std::thread thread;

    void end()
    {
        {
            // The flag is atomic for the reading's sake, but the waiting thread tests it under the
            // lock; set without the lock, it could change between that test and the sleep, and the
            // wake-up would be lost.
            std::lock_guard<std::mutex> hold(lock);
            cancel = true;
        }
        afterChanged.notify_all();
    }

    ~Reading()
    {
        end();
        if (thread.joinable())
            thread.join();
    }
};

Reading &reading()
{
    static Reading instance;
    return instance;
}

}

void EarlyFolderRead::start(const QString &path, const QString &nameFilter, FolderListing::Entries entries,
                            const std::function<void()> &meanwhile)
{
    Reading &r = reading();
    Q_ASSERT(!r.thread.joinable() && !r.offered);
    r.path = FolderListing::resolvedPath(path);
    r.nameFilter = nameFilter;
    r.entries = entries;
    r.thread = std::thread([&r, meanwhile] {
        // Taken by a big folder's reading; else run once the result is out.
        std::function<void()> later = meanwhile;
        FolderListing::CompactListing listing = FolderListing::readCompact(
            r.path, r.nameFilter, r.entries, &r.cancel, FolderListing::threadsFromEnvironment(), &later);
        std::unique_lock<std::mutex> hold(r.lock);
        if (!r.deliver) {
            r.result = std::move(listing);
        } else {
            // Called unlocked, so that a callback which itself calls stop() or runAfter() does not
            // block on the same lock.
            const Delivery deliver = std::move(r.deliver);
            hold.unlock();
            deliver(std::move(listing));
        }
        if (hold.owns_lock())
            hold.unlock();
        if (later)
            later();
        // The program may leave one more task to this thread (runAfter).
        hold.lock();
        r.afterChanged.wait(hold, [&r] { return r.afterGiven || r.cancel; });
        // A cancel wins over a task already given, which is then dropped.
        const std::function<void()> after = r.cancel ? nullptr : std::move(r.after);
        r.after = nullptr;
        hold.unlock();
        if (after)
            after();
    });
}

bool EarlyFolderRead::runAfter(std::function<void()> task)
{
    Reading &r = reading();
    // Noted before the move below empties the task.
    const bool runs = bool(task);
    {
        std::lock_guard<std::mutex> hold(r.lock);
        if (!r.thread.joinable() || r.cancel || r.afterGiven)
            return false;
        r.afterGiven = true;
        r.after = std::move(task);
    }
    r.afterChanged.notify_all();
    return runs;
}

bool EarlyFolderRead::handOver(const QString &path, const QString &nameFilter, FolderListing::Entries entries,
                               Delivery deliver)
{
    Reading &r = reading();
    std::unique_lock<std::mutex> hold(r.lock);
    if (r.offered || !r.thread.joinable())
        return false;
    r.offered = true;
    // A null filter and an empty one both mean every name.
    if (path != r.path || nameFilter != r.nameFilter || entries != r.entries) {
        // stop() takes this lock itself, and goes on past its own check because offered is already
        // set.
        hold.unlock();
        stop();
        return false;
    }
    if (!r.result) {
        r.deliver = std::move(deliver);
        return true;
    }
    FolderListing::CompactListing listing = std::move(*r.result);
    r.result.reset();
    hold.unlock();
    deliver(std::move(listing));
    return true;
}

void EarlyFolderRead::stop()
{
    Reading &r = reading();
    {
        std::lock_guard<std::mutex> hold(r.lock);
        if (!r.offered)
            return;
    }
    r.end();
    // A callback or task on the reading's thread may get here, and a thread can't join itself.
    if (r.thread.joinable() && r.thread.get_id() != std::this_thread::get_id())
        r.thread.join();
}
