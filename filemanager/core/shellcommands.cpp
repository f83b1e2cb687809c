/*
 * Builds cp, mv and rm command lines as byte strings and runs none of them. QString paths are
 * encoded to bytes first, and each path then goes through the byte form of pathArgument. Both join
 * functions share one template, so text and byte paths follow the same rule at the root.
 */
#include "shellcommands.h"

#include "filenamebytes.h"
#include "shellquote.h"

namespace ShellCommands {

QByteArray pathArgument(const QString &path)
{
    return pathArgument(Handset::encodeFileName(path));
}

QByteArray pathArgument(const QByteArray &path)
{
    QByteArray bytes = path;
    // This comes before quoting, as quotes alone don't stop a command reading -x as an option; -x
    // becomes ./-x.
    if (!bytes.startsWith('/'))
        bytes.prepend("./");
    return Handset::shellQuote(bytes);
}

namespace {

template<typename Text>
Text joined(const Text &folder, const Text &name, AtRoot atRoot)
{
    const Text slash(1, '/');
    // Folder "/" and name "a" give "/a" here; with TwoSlashes the line below gives "//a".
    if (atRoot == AtRoot::OneSlash && folder == slash)
        return slash + name;
    return folder + slash + name;
}

}

bool isEntryName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String("..");
}

QString joinInFolder(const QString &folder, const QString &name, AtRoot atRoot)
{
    return joined(folder, name, atRoot);
}

QByteArray joinBytesInFolder(const QByteArray &folder, const QByteArray &name, AtRoot atRoot)
{
    return joined(folder, name, atRoot);
}

QByteArray copyAsCommand(const QByteArray &source, const QByteArray &target, Keep keep)
{
    const char *options = keep == Keep::Everything ? "cp -a -T " : "cp -R -P --preserve=timestamps -T ";
    return options + pathArgument(source) + ' ' + pathArgument(target);
}

QByteArray moveAsCommand(const QByteArray &source, const QByteArray &target)
{
    return "mv -T " + pathArgument(source) + ' ' + pathArgument(target);
}

QByteArray removeCommand(const QString &path)
{
    return removeBytesCommand(Handset::encodeFileName(path));
}

QByteArray removeBytesCommand(const QByteArray &path)
{
    return "rm -rf " + pathArgument(path);
}

QByteArray renameCommand(const QString &oldPath, const QString &newPath)
{
    return "mv " + pathArgument(oldPath) + ' ' + pathArgument(newPath);
}

}
