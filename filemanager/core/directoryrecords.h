#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The records of an open folder as getdents64 gives them, a gulp at a time:
// read Ahead on a thread of its own, so that the kernel's walk through a big
// folder and the reader's work on the names go side by side, or OnDemand on
// the caller's thread.
class DirectoryRecords {
public:
    enum class Reading { Ahead, OnDemand };

    struct Gulp {
        const char *data = nullptr;
        size_t size = 0;   // 0 at the end of the folder, and on an error
    };

    DirectoryRecords(int dirFd, Reading reading);
    ~DirectoryRecords();
    DirectoryRecords(const DirectoryRecords &) = delete;
    DirectoryRecords &operator=(const DirectoryRecords &) = delete;

    // The next gulp; it stays valid until the next call.
    Gulp next();

    static constexpr size_t GulpSize = 512 * 1024;

private:
    static constexpr int Gulps = 4;

    size_t readInto(char *buffer) const;
    void readAhead();

    const int m_fd;
    const Reading m_reading;
    std::vector<std::unique_ptr<char[]>> m_buffers;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<char *> m_free;
    std::deque<Gulp> m_filled;
    char *m_held = nullptr;
    bool m_stop = false;
    std::thread m_thread;
};
