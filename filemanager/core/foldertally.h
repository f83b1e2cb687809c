#pragma once

#include <QByteArray>

#include <atomic>
#include <thread>

// Counts what a folder holds, all the way down, on a thread of its own: every
// entry below it and the bytes of its files. Links are counted, never
// followed (a loop of links can't trap it), and the count stays on the
// folder's own medium. Entries that come and go meanwhile are counted as
// found. The count stops when the object goes.
class FolderTally {
public:
    struct Count {
        qint64 entries = 0;
        qint64 bytes = 0;
        bool done = false;
        // Some folder below could not be read: the figures are at least these.
        bool partial = false;
    };

    explicit FolderTally(const QByteArray &folder);
    ~FolderTally();
    FolderTally(const FolderTally &) = delete;
    FolderTally &operator=(const FolderTally &) = delete;

    // The figures so far.
    Count count() const;

private:
    void run(const QByteArray &folder);

    std::atomic<qint64> m_entries{0};
    std::atomic<qint64> m_bytes{0};
    std::atomic_bool m_done{false};
    std::atomic_bool m_partial{false};
    std::atomic_bool m_stop{false};
    std::thread m_thread;
};
