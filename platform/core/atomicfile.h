#pragma once

#include <QByteArray>
#include <QString>

namespace Handset {

enum class ReadResult { Read, Missing, Failed };

// Reads the whole file. Missing (no such file, or a link to nothing) is not an
// error: the caller treats it as empty. Failed means it exists but could not
// be read (a folder, no permission, an I/O error), and data is left empty.
ReadResult readWholeFile(const QString &path, QByteArray &data);

// The file a path finally names, following symbolic links (also one that
// points to nothing yet); empty for a loop of links.
QString resolvedFilePath(const QString &path);

// Replaces the file with data so that a reader sees either the old or the new
// bytes, never a mix, even after a crash or with a full disk: a temporary file
// beside the target is written, flushed and fsynced, renamed over the target
// and the folder fsynced. A symbolic link stays and its target is replaced.
// An existing file keeps its permission bits (and owner, where allowed).
// Returns false, with the old file untouched and no temporary left, on error.
// Temporaries of this target left by writers whose process is gone (killed
// before their rename) are removed first.
bool replaceFileAtomically(const QString &path, const QByteArray &data);

}
