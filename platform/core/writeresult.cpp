/*
 * Gives each outcome of a settings write a phrase for the log, and sorts the errno of a failed
 * system call into one of those outcomes.
 */
#include "writeresult.h"

#include <cerrno>

namespace Handset {

const char *WriteResult::text() const
{
    switch (m_reason) {
    case Written:
        return "written";
    case Busy:
        return "another writer held its lock too long";
    case ReadOnlyFile:
        return "the file is read-only";
    case ReadOnlyFolder:
        return "the folder or its medium is read-only";
    case MediumFull:
        return "the medium is full";
    case NotRegularFile:
        return "not a regular file";
    case TooLarge:
        return "the file would be larger than a reader accepts";
    case Unreadable:
        return "the file cannot be read";
    case Failed:
        return "the system refused the write";
    }
    // No default above, so that a compiler can warn of a Reason without a text; only a value
    // outside the enum gets here.
    return "";
}

// Yields just four reasons, and blames a refused permission on the folder: a caller that means
// ReadOnlyFile has to say so itself.
WriteResult WriteResult::fromErrno(int error)
{
    switch (error) {
    case EROFS:
    case EACCES:
    case EPERM:
        return ReadOnlyFolder;
    case ENOSPC:
    case EDQUOT:
    // The writer's file-size limit: for this write the medium is as good as full.
    case EFBIG:
        return MediumFull;
    case EISDIR:
    case ELOOP:
    case ENOTDIR:
        return NotRegularFile;
    default:
        return Failed;
    }
}

}
