/*
 * One mutex guards a queue that a single detached thread empties from the front, deleting with the
 * lock released. removeLater() records the name and queues the path in one locked step, so
 * namesIn() knows an entry before its removal can begin. The one condition variable wakes the
 * thread for new work and waitUntilIdle() after each removal.
 */
#include "backgroundremoval.h"

#include "entrytree.h"

#include <QHash>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace {

struct Removals {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::pair<QByteArray, std::shared_ptr<void>>> queue;
    // Set while an entry has left the queue but is still being deleted, so an empty queue alone
    // does not mean idle.
    bool removing = false;
    bool threadStarted = false;
    QHash<QByteArray, QByteArrayList> handedOver;
};

// Made once and never destroyed: the thread may still be at work while the
// program's statics go at its end.
Removals &removals()
{
    static Removals *const state = new Removals;
    return *state;
}

// "/a/b" gives "/a"; "/a", with its slash at 0, and a name without a slash both give "/".
QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

void work()
{
    Removals &state = removals();
    std::unique_lock<std::mutex> hold(state.lock);
    for (;;) {
        state.changed.wait(hold, [&] { return !state.queue.empty(); });
        auto next = std::move(state.queue.front());
        state.queue.pop_front();
        state.removing = true;
        hold.unlock();
        EntryTree::remove(next.first);
        // Let go before removing turns false, so that whoever waits for idle finds this reference
        // already dropped.
        next.second.reset();
        hold.lock();
        state.removing = false;
        state.changed.notify_all();
    }
}

}

void BackgroundRemoval::removeLater(const QByteArray &path, std::shared_ptr<void> keep)
{
    Removals &state = removals();
    std::lock_guard<std::mutex> hold(state.lock);
    state.handedOver[folderOf(path)] << path.mid(path.lastIndexOf('/') + 1);
    state.queue.emplace_back(path, std::move(keep));
    if (!state.threadStarted) {
        state.threadStarted = true;
        std::thread(work).detach();
    }
    state.changed.notify_all();
}

QByteArrayList BackgroundRemoval::namesIn(const QByteArray &folder)
{
    Removals &state = removals();
    std::lock_guard<std::mutex> hold(state.lock);
    return state.handedOver.value(folder);
}

bool BackgroundRemoval::isIdle()
{
    Removals &state = removals();
    std::lock_guard<std::mutex> hold(state.lock);
    return state.queue.empty() && !state.removing;
}

void BackgroundRemoval::waitUntilIdle()
{
    Removals &state = removals();
    std::unique_lock<std::mutex> hold(state.lock);
    state.changed.wait(hold, [&] { return state.queue.empty() && !state.removing; });
}
