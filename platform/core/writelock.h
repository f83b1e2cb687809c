#pragma once

#include <QByteArray>
#include <QString>

#include "writeresult.h"

namespace Handset {

// The lock that every ZConfig writer of a file holds from its re-read to its
// replace, so that two processes writing keys into one file never undo each
// other's writes. It is an flock(2) on ".<name>.lock" beside the file (the
// file itself is replaced by every write, so it can't carry the lock). The
// kernel lets go of it when its holder dies, so a killed writer never blocks
// the next one; the holder removes the lock file before letting go, and a
// writer that then finds it locked a removed file tries again with the one
// now at the name.
class WriteLock {
public:
    // How long a writer waits for another one before it gives up: far longer
    // than any write takes, short enough for someone pressing a key.
    static constexpr int DefaultTimeoutMs = 2000;

    // Takes the lock for target (a resolved path, as every writer of the file
    // must name it alike); isLocked() says whether that worked in time.
    explicit WriteLock(const QString &target, int timeoutMs = DefaultTimeoutMs);
    ~WriteLock();
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;

    bool isLocked() const { return m_fd >= 0; }
    // Why the lock was not taken: Busy when another writer kept it for the
    // whole wait, otherwise what the lock file's folder answered.
    WriteResult failure() const { return m_failure; }

    // The lock file of a target, for people and tools that write the file too.
    static QByteArray lockFileName(const QByteArray &target);

private:
    QByteArray m_lockFile;
    int m_fd = -1;
    WriteResult m_failure = WriteResult::Written;
};

}
