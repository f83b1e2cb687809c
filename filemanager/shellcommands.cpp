/*
 * Each command is a fixed program and its options followed by paths quoted in pathArgument(), so a
 * new command must pass its paths through there too.
 */
#include "shellcommands.h"

#include "filenamebytes.h"
#include "shellquote.h"

namespace ShellCommands {

QByteArray pathArgument(const QString &path)
{
    QByteArray bytes = Handset::encodeFileName(path);
    if (!bytes.startsWith('/'))
        bytes.prepend("./");
    return Handset::shellQuote(bytes);
}

QString joinInFolder(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

QByteArray copyCommand(const QString &source, const QString &destinationFolder)
{
    // With the slash, a plain file copied to a missing folder fails instead of being written under
    // the folder's name.
    return "cp -a " + pathArgument(source) + ' ' + pathArgument(destinationFolder + QLatin1Char('/'));
}

QByteArray moveCommand(const QString &source, const QString &destinationFolder)
{
    return "mv " + pathArgument(source) + ' ' + pathArgument(destinationFolder + QLatin1Char('/'));
}

QByteArray removeCommand(const QString &path)
{
    return "rm -rf " + pathArgument(path);
}

QByteArray renameCommand(const QString &oldPath, const QString &newPath)
{
    // No slash here: newPath is the entry's new name, not a folder to put it in.
    return "mv " + pathArgument(oldPath) + ' ' + pathArgument(newPath);
}

}
