#include "earlyfolderread.h"

#include <atomic>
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
    std::thread thread;

    ~Reading()
    {
        cancel = true;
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
            const Delivery deliver = std::move(r.deliver);
            hold.unlock();
            deliver(std::move(listing));
        }
        if (hold.owns_lock())
            hold.unlock();
        if (later)
            later();
    });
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
    r.cancel = true;
    if (r.thread.joinable() && r.thread.get_id() != std::this_thread::get_id())
        r.thread.join();
}
