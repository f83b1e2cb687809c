#pragma once

#include <QByteArray>
#include <QString>

#include "writeresult.h"

namespace Handset {

// Far above any settings file, language file or catalogue a person writes,
// and small enough that reading one never strains the handset's memory. A
// settings write that would pass it is refused, so that what is written can
// always be read back.
constexpr qint64 MaxReadableFileSize = 4 * 1024 * 1024;

enum class ReadResult { Read, Missing, Failed, NotRegular, TooLarge };

// Reads the whole file. Missing (no such file, or a link to nothing) is not an
// error: the caller treats it as empty. Failed means it exists but could not
// be read (no permission, an I/O error). Only a regular file (after following
// links) is read, and only up to MaxReadableFileSize: anything else (a folder,
// FIFO, socket or device, or a larger file) is NotRegular or TooLarge and is
// never opened in a way that can block. data is left empty unless Read.
ReadResult readWholeFile(const QString &path, QByteArray &data);
// The same for a name in the file system's bytes, taken as they are.
ReadResult readWholeFile(const QByteArray &name, QByteArray &data);

// Whether the path names a regular file (after following links) of at most
// maxSize bytes: a file that may be handed to a reader that would block on a
// FIFO or read a device without end.
bool isRegularFile(const QString &path, qint64 maxSize = MaxReadableFileSize);

// Writes all of data to the open descriptor, going on after a signal cuts a
// write short; false, with errno saying why, when the descriptor refuses.
bool writeAll(int fd, const QByteArray &data);

// Why a file was not read, for a diagnostic line; empty for Read and Missing.
const char *readFailureReason(ReadResult result);

// The file a path finally names, following symbolic links (also one that
// points to nothing yet); empty for a loop of links.
QString resolvedFilePath(const QString &path);

// Replaces the file with data so that a reader sees either the old or the new
// bytes, never a mix, even after a crash or with a full disk: a temporary file
// beside the target is written, flushed and fsynced, renamed over the target
// and the folder fsynced. A symbolic link stays and its target is replaced.
// An existing file keeps its permission bits (and owner, where allowed).
// On error the old file is untouched, no temporary is left, and the result
// says why: also when the path names something that is not a regular file
// (NotRegularFile), or a file the effective user may not write (ReadOnlyFile). A file with no write bit at all
// (mode 0444) is kept even from root: it was made read-only on purpose.
// Temporaries of this target left by writers whose process is gone (killed
// before their rename) are removed first.
WriteResult replaceFileAtomically(const QString &path, const QByteArray &data);

}
