#pragma once

#include <QByteArray>
#include <QString>

// The log that every shell command of the file manager writes its output to.
// Under a handset root it is <root>/tmp/exec_log.txt; otherwise it lives in a
// folder only this user can enter (the user's runtime folder, or a private
// folder in the temporary folder), since a name in a shared /tmp could be
// taken first by another user to silence or fake it. The file is opened
// without following links and only used when it is this user's own.
namespace ExecLog {

// Where the log is kept when nothing is in the way.
QString path();

struct Opened {
    int fd = -1;        // open for writing, emptied; -1 when no log could be opened
    QString path;       // the file written (a private stand-in when path() is unusable)
    QString error;      // why no log could be opened
};

// Opens the log for the next command. When path() can't be used (a folder,
// a link, another user's file), a private file of this process is used in its
// place.
Opened openForCommand();

// Opens path for writing without following a link, and keeps it only when it
// is a plain file of this user's; false with the reason otherwise.
bool openOwnFile(const QString &path, int *fd, QString *error);

}
