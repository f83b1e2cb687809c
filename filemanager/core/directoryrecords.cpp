/*
 * Directory records are read from a descriptor into fixed buffers. When reading ahead, the thread
 * takes a buffer from m_free, fills it and queues it in m_filled; next() takes it out and gives it
 * back on the following call, with one lock and one condition variable serving both directions. On
 * demand, one buffer is refilled on the caller's thread without the lock.
 */
#include "directoryrecords.h"

#include <dirent.h>

DirectoryRecords::DirectoryRecords(int dirFd, Reading reading)
    : m_fd(dirFd)
    , m_reading(reading)
{
    const int count = m_reading == Reading::Ahead ? Gulps : 1;
    for (int i = 0; i < count; ++i) {
        m_buffers.emplace_back(new char[GulpSize]);
        m_free.push_back(m_buffers.back().get());
    }
    if (m_reading == Reading::Ahead)
        m_thread = std::thread([this] { readAhead(); });
}

DirectoryRecords::~DirectoryRecords()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

size_t DirectoryRecords::readInto(char *buffer) const
{
    const ssize_t got = ::getdents64(m_fd, buffer, GulpSize);
    return got > 0 ? size_t(got) : 0;
}

DirectoryRecords::Gulp DirectoryRecords::next()
{
    if (m_reading == Reading::OnDemand) {
        char *buffer = m_buffers.front().get();
        return Gulp{buffer, readInto(buffer)};
    }
    std::unique_lock<std::mutex> hold(m_lock);
    // Only a new call shows that the caller is done with the last gulp, so its buffer is not
    // refilled before this.
    if (m_held) {
        m_free.push_back(m_held);
        m_held = nullptr;
        m_changed.notify_all();
    }
    m_changed.wait(hold, [this] { return !m_filled.empty(); });
    const Gulp gulp = m_filled.front();
    m_filled.pop_front();
    // The end stays the end for every later call.
    if (gulp.size == 0)
        m_filled.push_front(gulp);
    else
        m_held = const_cast<char *>(gulp.data);
    return gulp;
}

void DirectoryRecords::readAhead()
{
    for (;;) {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait(hold, [this] { return m_stop || !m_free.empty(); });
        if (m_stop)
            return;
        char *buffer = m_free.front();
        m_free.pop_front();
        // Unlocked during the system call, so that next() can hand out buffers already filled.
        hold.unlock();
        const size_t size = readInto(buffer);
        hold.lock();
        m_filled.push_back(Gulp{buffer, size});
        m_changed.notify_all();
        if (size == 0)
            return;
    }
}
