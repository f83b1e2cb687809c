#include "foldertally.h"

#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each folder on the way down keeps its descriptor and a small buffer of
// records: a deep tree costs a few KiB a level, a wide one nothing more.
const size_t LevelBuffer = 8192;

struct Level {
    int fd = -1;
    std::vector<char> records = std::vector<char>(LevelBuffer);
    ssize_t filled = 0;
    ssize_t at = 0;
};

}

FolderTally::FolderTally(const QByteArray &folder)
    : m_thread([this, folder] { run(folder); })
{
}

FolderTally::~FolderTally()
{
    m_stop = true;
    m_thread.join();
}

FolderTally::Count FolderTally::count() const
{
    Count count;
    // Done first: once it reads true, the figures read after it are final.
    count.done = m_done;
    count.entries = m_entries;
    count.bytes = m_bytes;
    count.partial = m_partial;
    return count;
}

void FolderTally::run(const QByteArray &folder)
{
    const int root = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat rootStat;
    if (root < 0 || ::fstat(root, &rootStat) != 0) {
        if (root >= 0)
            ::close(root);
        m_partial = true;
        m_done = true;
        return;
    }
    std::vector<Level> levels;
    levels.emplace_back();
    levels.back().fd = root;
    while (!levels.empty() && !m_stop) {
        Level &level = levels.back();
        if (level.at >= level.filled) {
            const ssize_t got = ::getdents64(level.fd, level.records.data(), level.records.size());
            if (got <= 0) {
                if (got < 0)
                    m_partial = true;
                ::close(level.fd);
                levels.pop_back();
                continue;
            }
            level.filled = got;
            level.at = 0;
        }
        const auto *entry = reinterpret_cast<const dirent64 *>(level.records.data() + level.at);
        level.at += entry->d_reclen;
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        ++m_entries;
        // Links and special files count as entries and hold no bytes of their own.
        if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_REG && entry->d_type != DT_DIR)
            continue;
        struct stat st;
        if (::fstatat(level.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;   // gone meanwhile
        if (S_ISREG(st.st_mode)) {
            m_bytes += st.st_size;
        } else if (S_ISDIR(st.st_mode) && st.st_dev == rootStat.st_dev) {
            const int fd = ::openat(level.fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                m_partial = true;
                continue;
            }
            levels.emplace_back();
            levels.back().fd = fd;
        }
    }
    for (const Level &level : levels)
        ::close(level.fd);
    m_done = true;
}
