#include "progressmeter.h"

#include "backgroundremoval.h"
#include "pasterecord.h"

#include <QFile>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <mutex>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

// How often the files that have not arrived yet are looked at again.
const int ArrivalIntervalMs = 250;

// What a process has written so far, its reaped children included.
qint64 writtenBy(const QByteArray &pid)
{
    QFile io(QByteArrayLiteral("/proc/") + pid + "/io");
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = io.read(4096);
    const qsizetype at = text.indexOf("wchar: ");
    return at < 0 ? 0 : text.mid(at + 7, text.indexOf('\n', at) - at - 7).toLongLong();
}

// The bytes written by every process of the group: the shell counts what its
// ended commands wrote, the running ones count for themselves.
qint64 writtenByGroup(pid_t group)
{
    const QByteArray leader = QByteArray::number(group);
    qint64 total = writtenBy(leader);
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return total;
    char path[64];
    char stat[512];
    while (const dirent *entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9' || leader == entry->d_name)
            continue;
        std::snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const ssize_t got = ::read(fd, stat, sizeof stat - 1);
        ::close(fd);
        if (got <= 0)
            continue;
        stat[got] = 0;
        // pid (name) state ppid pgrp ...; the name may hold anything.
        const char *close = std::strrchr(stat, ')');
        char state = 0;
        long ppid = 0;
        long pgrp = 0;
        if (close && std::sscanf(close + 1, " %c %ld %ld", &state, &ppid, &pgrp) == 3 && pgrp == group)
            total += writtenBy(QByteArray(entry->d_name));
    }
    ::closedir(proc);
    return total;
}

struct FreeSpace {
    bool known = false;
    qint64 files = 0;
    bool filesKnown = false;
};

FreeSpace freeSpace(const QByteArray &folder)
{
    FreeSpace space;
    struct statvfs st;
    if (folder.isEmpty() || ::statvfs(folder.constData(), &st) != 0)
        return space;
    space.known = st.f_blocks > 0;
    space.filesKnown = st.f_files > 0;
    space.files = qint64(st.f_ffree);
    return space;
}

}

// Counts the sources' size and entries on a thread of its own; the share is
// shown once the count is in. Then, while the commands run, it looks now and
// then which of the sources' files stand whole in the destination: there
// under their name, of their kind, and a file of its size with its time
// (which a copy sets once the file is whole; a FAT card keeps it to two
// seconds). Only the files not yet arrived are looked at again.
struct ProgressMeter::Counter {
    struct Pending {
        QByteArray destination;
        qint64 size = 0;
        qint64 seconds = 0;
        mode_t type = 0;
        int top = 0;  // where the path below the entry begins
    };

    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::atomic<qint64> bytes{0};
    std::atomic<qint64> entries{0};
    std::atomic<qint64> files{0};
    std::atomic<qint64> arrived{0};
    std::vector<Pending> pending;
    std::mutex lock;
    std::condition_variable wake;
    std::thread thread;
    int m_top = 0;

    QByteArray folder;

    Counter(const QByteArrayList &sources, const QByteArray &destinationFolder)
        : folder(destinationFolder)
    {
        thread = std::thread([this, sources, destinationFolder] {
            for (const QByteArray &source : sources) {
                QByteArray name = source;
                while (name.size() > 1 && name.endsWith('/'))
                    name.chop(1);
                name = name.mid(name.lastIndexOf('/') + 1);
                const QByteArray target = destinationFolder.endsWith('/') ? destinationFolder + name
                                                                          : destinationFolder + '/' + name;
                m_top = int(target.size());
                count(AT_FDCWD, source.constData(), target, 0);
            }
            files = qint64(pending.size());
            done = true;
            watchArrivals();
        });
    }
    ~Counter()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            stop = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
    }

    // The bytes a copy writes: the sizes of the regular files; links are
    // not followed.
    void count(int dirFd, const char *name, const QByteArray &target, int depth)
    {
        if (stop)
            return;
        struct stat st;
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        entries += 1;
        if (S_ISREG(st.st_mode))
            bytes += qint64(st.st_size);
        if (!S_ISDIR(st.st_mode)) {
            pending.push_back({target, S_ISREG(st.st_mode) ? qint64(st.st_size) : 0, qint64(st.st_mtim.tv_sec),
                               mode_t(st.st_mode & S_IFMT), m_top});
            return;
        }
        if (depth > 256)
            return;
        const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        while (const dirent *entry = ::readdir(dir)) {
            if (stop)
                break;
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                count(fd, entry->d_name, target + '/' + entry->d_name, depth + 1);
        }
        ::closedir(dir);
    }

    static bool standsWhole(const QByteArray &path, const Pending &file)
    {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0 || mode_t(st.st_mode & S_IFMT) != file.type)
            return false;
        if (file.type != S_IFREG)
            return true;
        const qint64 seconds = qint64(st.st_mtim.tv_sec);
        return qint64(st.st_size) == file.size && seconds >= file.seconds - 2 && seconds <= file.seconds + 2;
    }

    // A new entry is written under a temporary name beside its place and
    // takes its name once whole: a file stands whole under its own name or
    // under one of those.
    bool hasArrived(const Pending &file, const QByteArrayList &temporaries) const
    {
        if (standsWhole(file.destination, file))
            return true;
        const QByteArray below = file.destination.mid(file.top);
        for (const QByteArray &temporary : temporaries) {
            if (standsWhole(temporary + below, file))
                return true;
        }
        return false;
    }

    // The temporary names in the destination folder now, but those that
    // hold an earlier entry's old ones, on their way out.
    QByteArrayList temporaries() const
    {
        QByteArrayList found;
        const QByteArray prefix = PasteRecord::namePrefix();
        const QByteArrayList going = BackgroundRemoval::namesIn(folder);
        if (DIR *dir = ::opendir(folder.constData())) {
            while (const dirent *entry = ::readdir(dir)) {
                if (std::strncmp(entry->d_name, prefix.constData(), size_t(prefix.size())) == 0
                    && !going.contains(QByteArray(entry->d_name)))
                    found << (folder.endsWith('/') ? folder : folder + '/') + entry->d_name;
            }
            ::closedir(dir);
        }
        return found;
    }

    void watchArrivals()
    {
        const qint64 total = qint64(pending.size());
        std::unique_lock<std::mutex> hold(lock);
        while (!stop && !pending.empty()) {
            hold.unlock();
            const QByteArrayList written = temporaries();
            for (size_t i = pending.size(); i-- > 0 && !stop;) {
                if (hasArrived(pending[i], written)) {
                    pending[i] = std::move(pending.back());
                    pending.pop_back();
                }
            }
            arrived = total - qint64(pending.size());
            hold.lock();
            wake.wait_for(hold, std::chrono::milliseconds(ArrivalIntervalMs), [this] { return bool(stop); });
        }
    }
};

ProgressMeter::ProgressMeter() = default;

ProgressMeter::~ProgressMeter() = default;

void ProgressMeter::measureWrites(const QByteArray &destinationFolder, const QByteArrayList &sources)
{
    m_measure = Measure::Writes;
    m_folder = destinationFolder;
    m_counter.reset();
    m_sources = sources;
}

void ProgressMeter::measureRemovals(const QByteArray &folder)
{
    m_measure = Measure::Removals;
    m_folder = folder;
}

void ProgressMeter::begin()
{
    m_freeFilesAtStart = freeSpace(m_folder).files;
}

void ProgressMeter::startCounting()
{
    if (m_measure == Measure::Writes && !m_sources.isEmpty())
        m_counter = std::make_shared<Counter>(m_sources, m_folder);
}

void ProgressMeter::stop()
{
    m_counter.reset();
}

void ProgressMeter::shellEnded(pid_t shell)
{
    if (shell > 0 && m_measure == Measure::Writes)
        m_writtenBefore += writtenBy(QByteArray::number(shell));
}

std::optional<int> ProgressMeter::share(pid_t group)
{
    if (m_measure != Measure::Writes || !m_counter || !m_counter->done || m_counter->bytes <= 0)
        return std::nullopt;
    const qint64 written = m_writtenBefore + (group > 0 ? writtenByGroup(group) : 0);
    // Never 100 while a command still runs, and never going back.
    const int share = int(qMin<qint64>(99, written * 100 / m_counter->bytes));
    m_shownShare = qMax(m_shownShare, share);
    return m_shownShare;
}

std::optional<qint64> ProgressMeter::removed()
{
    if (m_measure != Measure::Removals)
        return std::nullopt;
    const FreeSpace now = freeSpace(m_folder);
    if (!now.known || !now.filesKnown)
        return std::nullopt;
    m_shownRemoved = qMax(m_shownRemoved, now.files - m_freeFilesAtStart);
    return m_shownRemoved;
}

std::optional<ProgressMeter::Files> ProgressMeter::files() const
{
    if (m_measure != Measure::Writes || !m_counter || !m_counter->done)
        return std::nullopt;
    return Files{m_counter->arrived, m_counter->files};
}
